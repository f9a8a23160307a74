// Included before every file of the WebAssembly build. Emscripten 3.1.6's libc++ predates
// std::bit_cast, although its compiler has the builtin that the standard one is made of;
// this fills the gap with the same definition, and steps aside once the library has it.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <type_traits>

namespace std {
template <class To, class From>
  requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
           is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
