#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace coinrig::runtime {

// For unordered containers of strings looked up by string_view, without a string made for
// the lookup: std::unordered_map<std::string, T, TextHash, std::equal_to<>>.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

}  // namespace coinrig::runtime
