# Save speed: the whole atomic save of the score file, written every second while income flows,
# with and without sync.
add_executable(bench_saves ${CMAKE_CURRENT_SOURCE_DIR}/SaveBench.cpp)
target_include_directories(bench_saves PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform)
target_link_libraries(bench_saves PRIVATE coinrig_game coinrig_platform coinrig_options
  benchmark::benchmark_main)
