# One interface target that every project target links, so flags live in one place.
add_library(coinrig_options INTERFACE)
target_compile_options(coinrig_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
  -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
  # The income arithmetic must round after every single-precision step: no fused multiply-add.
  -ffp-contract=off)
if(COINRIG_WERROR)
  target_compile_options(coinrig_options INTERFACE -Werror)
endif()
if(COINRIG_SANITIZE)
  target_compile_options(coinrig_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(coinrig_options INTERFACE -fsanitize=address,undefined)
endif()

# The third-party headers that nearly every file includes, compiled once per target instead
# of once per file: nlohmann-json alone is about two seconds of every compile.
if(COINRIG_PCH)
  target_precompile_headers(coinrig_options INTERFACE
    <nlohmann/json.hpp> <string> <vector> <map> <memory> <functional> <filesystem> <optional>)
  # Without the headers' times in clang's precompiled header, ccache can reuse the files that
  # include it.
  target_compile_options(coinrig_options INTERFACE
    "$<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>")
endif()
