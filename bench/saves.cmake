# Save speed: the whole atomic save of the score file, written every second while income flows,
# with and without sync; and the frame's time on a disk where every write takes 50 ms.
add_executable(bench_saves ${CMAKE_CURRENT_SOURCE_DIR}/SaveBench.cpp)
target_include_directories(bench_saves PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform ${CMAKE_SOURCE_DIR}/tests/soak)
target_link_libraries(bench_saves PRIVATE coinrig_host coinrig_game coinrig_platform coinrig_options
  benchmark::benchmark_main)
target_compile_definitions(bench_saves PRIVATE COINRIG_BENCH_CONTENT_DIR="${COINRIG_CONTENT_DIR}")
