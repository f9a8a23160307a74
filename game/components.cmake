# The game's components, one pair of files each, in their subsystem folders.
add_library(coinrig_game STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/GameComponents.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/shell/BarScaler.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/shell/Loading.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/shell/Mute.cpp)
target_include_directories(coinrig_game PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(coinrig_game PUBLIC coinrig_runtime PRIVATE coinrig_options)
