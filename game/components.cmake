# The game's subsystems, bottom to top (docs/architecture.md). Each is a library that links
# only the one below it and compiles against an include root of its own, made here in the
# build tree, that holds its folder and, through the libraries it links, the folders below:
# an #include of a subsystem above does not compile. A layer above reaches one below only
# by including it; a layer below reaches one above only through a narrow interface that the
# upper one implements (economy/PriceSource.h, rig/EntryNames.h, thermal/SlotOccupancy.h).
# Every source of a folder is part of its library, so a new component needs no edit here;
# each folder's Register.cpp makes its components known.
set(COINRIG_GAME_LAYERS persistence online thermal economy rig shops shell boosts)
set(layer_roots ${CMAKE_BINARY_DIR}/layers)

# The registration's declarations name nothing of any subsystem: every layer sees them.
file(MAKE_DIRECTORY ${layer_roots}/declarations)
file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/GameComponents.h ${layer_roots}/declarations/GameComponents.h SYMBOLIC)

set(below coinrig_runtime coinrig_numbers coinrig_nrbf)
set(COINRIG_GAME_LIBRARIES "")
foreach(layer ${COINRIG_GAME_LAYERS})
  file(MAKE_DIRECTORY ${layer_roots}/${layer})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${layer} ${layer_roots}/${layer}/${layer} SYMBOLIC)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${layer}/*.cpp)
  add_library(coinrig_game_${layer} STATIC ${sources})
  target_include_directories(coinrig_game_${layer} PUBLIC ${layer_roots}/${layer})
  target_link_libraries(coinrig_game_${layer} PUBLIC ${below} PRIVATE coinrig_options)
  list(APPEND COINRIG_GAME_LIBRARIES coinrig_game_${layer})
  set(below coinrig_game_${layer})
endforeach()
target_include_directories(coinrig_game_persistence PUBLIC ${layer_roots}/declarations)

# The registration on top sees every subsystem, as do the programs and tests that link it.
add_library(coinrig_game STATIC ${CMAKE_CURRENT_SOURCE_DIR}/GameComponents.cpp)
target_include_directories(coinrig_game PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(coinrig_game PUBLIC ${below} PRIVATE coinrig_options)
list(APPEND COINRIG_GAME_LIBRARIES coinrig_game)
# The fuzz build gives these libraries its instrumentation.
set(COINRIG_GAME_LIBRARIES ${COINRIG_GAME_LIBRARIES} PARENT_SCOPE)
