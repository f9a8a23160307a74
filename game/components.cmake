# The game's components, one pair of files each, in their subsystem folders.
add_library(coinrig_game STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/GameComponents.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/economy/Score.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/persistence/SaveLoad.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/thermal/HeatSource.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/thermal/SystemHeat.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/thermal/WindowGraph.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/rig/Installed.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/rig/GPUSlots.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/rig/RamSlots.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/rig/CaseFans.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/rig/CPUFan.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/shell/BarScaler.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/shell/Loading.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/shell/ChangeContent.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/shell/ChangeGPUContent.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/shell/Mute.cpp)
target_include_directories(coinrig_game PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(coinrig_game PUBLIC coinrig_runtime coinrig_numbers coinrig_nrbf PRIVATE coinrig_options)
