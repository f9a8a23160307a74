# libFuzzer target for the save-file decoder (preset "fuzz", clang). One bounded run, on a copy
# of the seeds so the repository corpus stays as committed:
#   cmake --preset fuzz -B /work/build/nrbf-fuzz && cmake --build /work/build/nrbf-fuzz --target fuzz_nrbf && rm -rf fuzz/corpus-work/nrbf && mkdir -p fuzz/corpus-work/nrbf && cp fuzz/corpus/nrbf/* fuzz/corpus-work/nrbf/ && /work/build/nrbf-fuzz/fuzz/fuzz_nrbf -max_total_time=60 -timeout=5 -artifact_prefix=fuzz/corpus-work/ fuzz/corpus-work/nrbf
add_executable(fuzz_nrbf ${CMAKE_CURRENT_LIST_DIR}/NrbfFuzz.cpp)
target_link_libraries(fuzz_nrbf PRIVATE coinrig_nrbf coinrig_options)
target_compile_options(fuzz_nrbf PRIVATE
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
target_link_options(fuzz_nrbf PRIVATE -fsanitize=fuzzer,address,undefined)
