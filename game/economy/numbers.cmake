# The number formatter: a pure library, so tests, benchmarks and tools link it alone.
add_library(coinrig_numbers STATIC ${CMAKE_CURRENT_SOURCE_DIR}/economy/NumberPattern.cpp)
target_include_directories(coinrig_numbers PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(coinrig_numbers PRIVATE coinrig_options)
