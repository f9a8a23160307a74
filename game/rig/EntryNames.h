#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace coinrig::game {

// The names of a shop's entries as the rig shows what is installed; the shops above
// implement it, so that the rig needs nothing of the shops.
class EntryNames {
 public:
  static constexpr std::string_view kInterfaceName = "EntryNames";
  virtual ~EntryNames() = default;
  // How many entries each of the shop's lines has.
  virtual std::int32_t nameCount() const = 0;
  // The name of entry `n` (below nameCount) of line `line`: 0, or 1 for the second card line.
  virtual const std::string& nameOf(std::int32_t line, std::int32_t n) const = 0;
};

}  // namespace coinrig::game
