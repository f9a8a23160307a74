# Number formatter speed: every label refresh goes through it.
add_executable(bench_numbers ${CMAKE_CURRENT_SOURCE_DIR}/NumberPatternBench.cpp)
target_link_libraries(bench_numbers PRIVATE coinrig_numbers coinrig_options benchmark::benchmark_main)
