# The number formatter: a pure library, so tests, benchmarks and tools link it alone.
add_library(coinrig_numbers STATIC ${CMAKE_CURRENT_LIST_DIR}/NumberPattern.cpp)
# Its include root holds its own folder only, so what links it alone sees nothing else of game/.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/layers/numbers)
file(CREATE_LINK ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_BINARY_DIR}/layers/numbers/numbers SYMBOLIC)
target_include_directories(coinrig_numbers PUBLIC ${CMAKE_BINARY_DIR}/layers/numbers)
target_link_libraries(coinrig_numbers PRIVATE coinrig_options)
