# The browser build (emscripten): the third-party libraries come from the same Debian packages
# as natively, used header-only, and GoogleTest is compiled from Debian's sources. The host's
# /usr/include is never put on the path as a whole, or its C library would shadow the one of
# the WebAssembly target: only the libraries' own folders are linked into one of our own.
set(host_headers "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${host_headers}")
foreach(dir nlohmann fmt spdlog CLI)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/install-deps.sh")
  endif()
  file(CREATE_LINK "/usr/include/${dir}" "${host_headers}/${dir}" SYMBOLIC)
endforeach()
# Natively these sit in /usr/include, which every target sees (the precompiled header of
# targets that link none of them includes nlohmann-json too).
include_directories(SYSTEM "${host_headers}")

function(coinrig_header_library name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name} SYSTEM INTERFACE "${host_headers}")
  target_compile_definitions(${name} INTERFACE ${ARGN})
endfunction()
coinrig_header_library(nlohmann_json::nlohmann_json)
coinrig_header_library(fmt::fmt FMT_HEADER_ONLY)
coinrig_header_library(spdlog::spdlog SPDLOG_HEADER_ONLY FMT_HEADER_ONLY)
coinrig_header_library(CLI11::CLI11)

# C++ exceptions as WebAssembly instructions: the game throws on bad files and screen data,
# and the JavaScript form would route every call that may throw through a trampoline.
add_compile_options(-fwasm-exceptions)
# What this libc++ lacks of the standard library that the sources use (std::bit_cast).
add_compile_options(-include "${CMAKE_SOURCE_DIR}/web/compat/StdBit.h")
add_link_options(-fwasm-exceptions -sALLOW_MEMORY_GROWTH=1 -sTOTAL_STACK=1048576)

# COINRIG_WEB_TARGET: "node" runs the programs under Node with the real file system (tests,
# the script driver); "browser" builds the page's module.
set(COINRIG_WEB_TARGET "node" CACHE STRING "What the WebAssembly programs run in: node or browser")
if(COINRIG_WEB_TARGET STREQUAL "node")
  # Synchronous start-up, so a test program runs to its end in a plain `node file.js`.
  add_link_options(-sENVIRONMENT=node -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0 -sEXIT_RUNTIME=1)
endif()

if(COINRIG_TESTS)
  set(gtest_root /usr/src/googletest)
  if(NOT EXISTS "${gtest_root}/googletest/src/gtest-all.cc")
    message(FATAL_ERROR "${gtest_root} is missing: run scripts/install-deps.sh (googletest)")
  endif()
  add_library(coinrig_gtest STATIC "${gtest_root}/googletest/src/gtest-all.cc"
                                   "${gtest_root}/googlemock/src/gmock-all.cc")
  target_include_directories(coinrig_gtest SYSTEM PUBLIC
    "${gtest_root}/googletest/include" "${gtest_root}/googlemock/include")
  target_include_directories(coinrig_gtest PRIVATE "${gtest_root}/googletest" "${gtest_root}/googlemock")
  add_library(coinrig_gtest_main STATIC "${gtest_root}/googletest/src/gtest_main.cc"
                                        "${CMAKE_SOURCE_DIR}/web/node/ProcessId.cpp")
  target_link_libraries(coinrig_gtest_main PUBLIC coinrig_gtest)
  add_library(GTest::gtest ALIAS coinrig_gtest)
  add_library(GTest::gmock ALIAS coinrig_gtest)
  add_library(GTest::gtest_main ALIAS coinrig_gtest_main)
  set(GTest_FOUND TRUE)
endif()
