# libFuzzer target for the screen-data loader, with every game component registered (preset
# "fuzz", clang). One bounded run, on a copy of the seeds so the repository corpus stays as
# committed (scripts/ci-fuzz.sh does the same for every target):
#   cmake --preset fuzz -B /work/build/fuzz && cmake --build /work/build/fuzz --target fuzz_screens && scripts/ci-fuzz.sh /work/build/fuzz 60 screens
add_executable(fuzz_screens ${CMAKE_CURRENT_LIST_DIR}/ScreenFuzz.cpp)
target_link_libraries(fuzz_screens PRIVATE coinrig_host coinrig_options)
target_compile_definitions(fuzz_screens PRIVATE COINRIG_FUZZ_CONTENT_DIR="${COINRIG_CONTENT_DIR}")
target_compile_options(fuzz_screens PRIVATE
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
target_link_options(fuzz_screens PRIVATE -fsanitize=fuzzer,address,undefined)

# The fuzzer only finds what it can see: coverage and sanitizers in the loader and in the
# components' field readers too. Whatever else links these libraries gets the sanitizer
# runtimes with them.
foreach(lib coinrig_platform coinrig_runtime ${COINRIG_GAME_LIBRARIES} coinrig_host)
  target_compile_options(${lib} PRIVATE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(${lib} INTERFACE -fsanitize=address,undefined)
endforeach()
