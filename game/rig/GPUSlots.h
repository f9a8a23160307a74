#pragma once

#include "coinrig/runtime/Component.h"

namespace coinrig::game {

// The two graphics-card slots: whether each is unlocked.
class GPUSlots : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "GPUSlots";
  template <class V>
  static void describe(V& v) {
    v.state("slotOne", &GPUSlots::slotOne);
    v.state("slotTwo", &GPUSlots::slotTwo);
  }

  bool getSlotOne() const { return slotOne; }
  bool getSlotTwo() const { return slotTwo; }

 private:
  bool slotOne = false;
  bool slotTwo = false;
};

}  // namespace coinrig::game
