# Save-file codec speed: the score file is written every second while income flows.
add_executable(bench_nrbf ${CMAKE_CURRENT_SOURCE_DIR}/NrbfBench.cpp)
target_link_libraries(bench_nrbf PRIVATE coinrig_nrbf coinrig_options benchmark::benchmark_main)
target_compile_definitions(bench_nrbf PRIVATE COINRIG_FIXTURES_DIR="${COINRIG_FIXTURES_DIR}")
