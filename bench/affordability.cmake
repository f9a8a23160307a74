# One affordability pass of the format switch over every shop button of the real main
# screen, run five times a second by the ledger's label refresh.
add_executable(bench_affordability ${CMAKE_CURRENT_SOURCE_DIR}/AffordabilityBench.cpp)
target_link_libraries(bench_affordability PRIVATE coinrig_host coinrig_game coinrig_options
  benchmark::benchmark_main)
target_include_directories(bench_affordability PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform)
target_compile_definitions(bench_affordability PRIVATE COINRIG_BENCH_CONTENT_DIR="${COINRIG_CONTENT_DIR}")
