#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace coinrig::game {

// A shop's prices as the number formats read them; the shops above implement it, so that
// the formatter needs nothing of the shops.
class PriceSource {
 public:
  static constexpr std::string_view kInterfaceName = "PriceSource";
  virtual ~PriceSource() = default;
  // How many entries each of the shop's lines has.
  virtual std::int32_t priceCount() const = 0;
  // The current prices of line `line` (0, or 1 for the second card line), one per entry; the
  // list lives as long as the shop, so the affordability pass can tell when it changed.
  virtual const std::vector<float>& priceList(std::int32_t line) const = 0;
};

}  // namespace coinrig::game
