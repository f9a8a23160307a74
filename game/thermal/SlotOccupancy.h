#pragma once

#include <string_view>

namespace coinrig::game {

// Which card slots are unlocked, as the heat model reads them: the rig above implements it,
// so that thermal needs nothing of the rig.
class SlotOccupancy {
 public:
  static constexpr std::string_view kInterfaceName = "SlotOccupancy";
  virtual ~SlotOccupancy() = default;
  virtual bool getSlotOne() const = 0;
  virtual bool getSlotTwo() const = 0;
};

}  // namespace coinrig::game
