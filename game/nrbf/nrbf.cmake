# The save-file codec: the MS-NRBF subset, the thirteen snapshot records and the JSON views of
# `coinrig save`. Pure: it knows nothing of the runtime or the platform.
add_library(coinrig_nrbf STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Nrbf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SnapshotRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SaveInspect.cpp)
# Its include root holds its own folder only, so what links it sees nothing else of game/.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/layers/nrbf)
file(CREATE_LINK ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_BINARY_DIR}/layers/nrbf/nrbf SYMBOLIC)
target_include_directories(coinrig_nrbf PUBLIC ${CMAKE_BINARY_DIR}/layers/nrbf)
target_link_libraries(coinrig_nrbf
  PUBLIC nlohmann_json::nlohmann_json
  PRIVATE coinrig_options)

# The fuzzer only finds what it can see: give it coverage and sanitizers inside the codec too.
if(COINRIG_FUZZ)
  target_compile_options(coinrig_nrbf PRIVATE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
endif()
