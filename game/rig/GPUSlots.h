/*
 * Holds an unlocked flag and an installed index for each of two slots. The flags are also readable
 * through the SlotOccupancy interface, while the indexes are offered by this class alone. The
 * snapshot gathers all four values into one record.
 */
#pragma once

#include <cstdint>
#include <optional>

#include "coinrig/runtime/Component.h"
#include "persistence/RecordInspect.h"
#include "nrbf/SnapshotRecords.h"
#include "thermal/SlotOccupancy.h"

namespace coinrig::game {

// The two graphics-card slots: whether each is unlocked. Polls its flags ten times a second
// and shows or hides the slots and their buttons to match.
class GPUSlots : public runtime::Component, public SlotOccupancy {
 public:
  static constexpr std::string_view kTypeName = "GPUSlots";
  template <class V>
  static void describe(V& v) {
    // Spelling tells the members apart: slot_one is the element on screen, slotOne the flag.
    v.authored("slot_one", &GPUSlots::slot_one);
    v.authored("slot_two", &GPUSlots::slot_two);
    v.authored("slot_one_button", &GPUSlots::slot_one_button);
    v.authored("slot_two_button", &GPUSlots::slot_two_button);
    v.state("slotOne", &GPUSlots::slotOne);
    v.state("slotTwo", &GPUSlots::slotTwo);
    v.state("slotOneInstalled", &GPUSlots::slotOneInstalled);
    v.state("slotTwoInstalled", &GPUSlots::slotTwoInstalled);
    v.state("data", &GPUSlots::data);
    v.op("checkSlots", &GPUSlots::checkSlots);
  }

  void activate() override;

  // Answers from the flag alone, so an unlocked slot reads true even while its index is still the
  // initial 0.
  bool getSlotOne() const override { return slotOne; }
  bool getSlotTwo() const override { return slotTwo; }
  void setSlotOne(bool owned);
  void setSlotTwo(bool owned);
  std::int32_t getSlotOneInstalled() const { return slotOneInstalled; }
  std::int32_t getSlotTwoInstalled() const { return slotTwoInstalled; }
  void setSlotOneInstalled(std::int32_t index);
  void setSlotTwoInstalled(std::int32_t index);
  void checkSlots();

  persistence::GPUSlotData snapshot() const {
    // Filled by position, both flags and then both indexes; swapping the two slots would still
    // compile.
    return {slotOne, slotTwo, slotOneInstalled, slotTwoInstalled};
  }

 private:
  void save();

  // Null from construction until the authored names in describe are bound, so a constructor could
  // not use them.
  runtime::Element* slot_one = nullptr;
  runtime::Element* slot_two = nullptr;
  runtime::Element* slot_one_button = nullptr;
  runtime::Element* slot_two_button = nullptr;
  bool slotOne = false;
  bool slotTwo = false;
  std::int32_t slotOneInstalled = 0;
  std::int32_t slotTwoInstalled = 0;
  std::optional<persistence::GPUSlotData> data;
};

}  // namespace coinrig::game
