# libFuzzer target for the script driver's lines on the real screens (preset "fuzz", clang):
#   cmake --preset fuzz -B /work/build/fuzz && cmake --build /work/build/fuzz --target fuzz_script && scripts/ci-fuzz.sh /work/build/fuzz 60 script
# The libraries below it get the sanitizers from screens.cmake.
add_executable(fuzz_script ${CMAKE_CURRENT_LIST_DIR}/ScriptFuzz.cpp)
target_link_libraries(fuzz_script PRIVATE coinrig_host coinrig_options)
target_compile_definitions(fuzz_script PRIVATE COINRIG_FUZZ_CONTENT_DIR="${COINRIG_CONTENT_DIR}")
target_compile_options(fuzz_script PRIVATE
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
target_link_options(fuzz_script PRIVATE -fsanitize=fuzzer,address,undefined)
