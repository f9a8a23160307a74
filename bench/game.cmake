# The whole game on a late-game rig: a simulated second, a label refresh, start-up and an hour
# of `coinrig script`.
add_executable(bench_game ${CMAKE_CURRENT_SOURCE_DIR}/GameBench.cpp)
target_include_directories(bench_game PRIVATE ${CMAKE_SOURCE_DIR}/tests/soak ${CMAKE_SOURCE_DIR}/tests/platform)
target_link_libraries(bench_game PRIVATE coinrig_host coinrig_game coinrig_options benchmark::benchmark_main)
target_compile_definitions(bench_game PRIVATE COINRIG_BENCH_CONTENT_DIR="${COINRIG_CONTENT_DIR}")
add_executable(late_game_files ${CMAKE_CURRENT_SOURCE_DIR}/LateGameFiles.cpp)
target_include_directories(late_game_files PRIVATE ${CMAKE_SOURCE_DIR}/tests/soak)
target_link_libraries(late_game_files PRIVATE coinrig_game coinrig_options)
# Hashes of what the game shows and saves at every few frames of a long late-game run, for
# comparing two builds (bench/README.md, "The game second").
add_executable(frame_dump ${CMAKE_CURRENT_SOURCE_DIR}/FrameDump.cpp)
target_include_directories(frame_dump PRIVATE ${CMAKE_SOURCE_DIR}/tests/soak ${CMAKE_SOURCE_DIR}/tests/platform)
target_link_libraries(frame_dump PRIVATE coinrig_host coinrig_game coinrig_options)
target_compile_definitions(frame_dump PRIVATE COINRIG_BENCH_CONTENT_DIR="${COINRIG_CONTENT_DIR}")
