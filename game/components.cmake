# The game's components, one pair of files each, in their subsystem folders; each folder's
# Register.cpp makes its components known. Every source of these folders is part of the
# library, so a new component needs no edit here.
set(coinrig_game_areas economy persistence shops thermal rig shell boosts online)
set(coinrig_game_sources ${CMAKE_CURRENT_SOURCE_DIR}/GameComponents.cpp)
foreach(area ${coinrig_game_areas})
  file(GLOB area_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.cpp)
  list(APPEND coinrig_game_sources ${area_sources})
endforeach()
# The pure libraries keep their own sources.
list(REMOVE_ITEM coinrig_game_sources
  ${CMAKE_CURRENT_SOURCE_DIR}/economy/NumberPattern.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/persistence/Nrbf.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/persistence/SnapshotRecords.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/persistence/SaveInspect.cpp)
add_library(coinrig_game STATIC ${coinrig_game_sources})
target_include_directories(coinrig_game PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(coinrig_game PUBLIC coinrig_runtime coinrig_numbers coinrig_nrbf PRIVATE coinrig_options)
