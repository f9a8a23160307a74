# Frame time of the busiest main screen: the game's frame and the software renderer's drawing.
if(TARGET coinrig_frontend)
  add_executable(bench_frame ${CMAKE_CURRENT_SOURCE_DIR}/FrameBench.cpp)
  target_link_libraries(bench_frame PRIVATE coinrig_window coinrig_game coinrig_options
    benchmark::benchmark_main)
endif()
