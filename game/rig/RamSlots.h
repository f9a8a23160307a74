/*
 * Keeps two separate values for each memory slot: a flag that says it is unlocked and the number
 * of the module in it. The flag setters only store their value, so the slots on screen follow at a
 * later poll. PartPictures reads the four numbers on every GUI pass to choose the stick pictures.
 * snapshot() joins flags and numbers in one record, so a flag set beforehand is part of it.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "coinrig/runtime/Component.h"
#include "persistence/RecordInspect.h"
#include "nrbf/SnapshotRecords.h"
#include "rig/EntryNames.h"

namespace coinrig::game {


// The four memory slots: which are unlocked and which module each holds. Polls its flags
// twice a second and shows or hides the slots and their buttons to match.
class RamSlots : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "RamSlots";
  // Each string is paired with a member by hand; the compiler checks the member but not the
  // string, so renaming a field leaves its string as it was.
  template <class V>
  static void describe(V& v) {
    v.state("data", &RamSlots::data);
    v.authored("slot_one", &RamSlots::slot_one);
    v.authored("slot_two", &RamSlots::slot_two);
    v.authored("slot_three", &RamSlots::slot_three);
    v.authored("slot_four", &RamSlots::slot_four);
    v.authored("slot_one_button", &RamSlots::slot_one_button);
    v.authored("slot_two_button", &RamSlots::slot_two_button);
    v.authored("slot_three_button", &RamSlots::slot_three_button);
    v.authored("slot_four_button", &RamSlots::slot_four_button);
    v.authored("ram1Text", &RamSlots::ram1Text);
    v.authored("ram2Text", &RamSlots::ram2Text);
    v.authored("ram3Text", &RamSlots::ram3Text);
    v.authored("ram4Text", &RamSlots::ram4Text);
    v.authored("ramShopOne", &RamSlots::ramShopOne);
    v.authored("ramShopTwo", &RamSlots::ramShopTwo);
    v.authored("ramShopThree", &RamSlots::ramShopThree);
    v.authored("ramShopFour", &RamSlots::ramShopFour);
    // These are the flags and numbers; the similar names with an underscore above, such as
    // slot_one, are the screen elements.
    v.state("slotOne", &RamSlots::slotOne);
    v.state("slotTwo", &RamSlots::slotTwo);
    v.state("slotThree", &RamSlots::slotThree);
    v.state("slotFour", &RamSlots::slotFour);
    v.state("slotOneInstalled", &RamSlots::slotOneInstalled);
    v.state("slotTwoInstalled", &RamSlots::slotTwoInstalled);
    v.state("slotThreeInstalled", &RamSlots::slotThreeInstalled);
    v.state("slotFourInstalled", &RamSlots::slotFourInstalled);
    v.op("updateText", &RamSlots::updateText);
    v.op("repeat", &RamSlots::repeat);
  }

  void activate() override;

  bool getSlotOne() const { return slotOne; }
  bool getSlotTwo() const { return slotTwo; }
  bool getSlotThree() const { return slotThree; }
  bool getSlotFour() const { return slotFour; }
  // The flags reach the record only with the next index save.
  void setSlotOne(bool owned) { slotOne = owned; }
  // Nothing is shown or hidden here: after setSlotTwo(true) only slotTwo has changed.
  void setSlotTwo(bool owned) { slotTwo = owned; }
  void setSlotThree(bool owned) { slotThree = owned; }
  void setSlotFour(bool owned) { slotFour = owned; }
  std::int32_t getSlotOneInstalled() const { return slotOneInstalled; }
  std::int32_t getSlotTwoInstalled() const { return slotTwoInstalled; }
  std::int32_t getSlotThreeInstalled() const { return slotThreeInstalled; }
  std::int32_t getSlotFourInstalled() const { return slotFourInstalled; }
  void setSlotOneInstalled(std::int32_t index);
  void setSlotTwoInstalled(std::int32_t index);
  void setSlotThreeInstalled(std::int32_t index);
  void setSlotFourInstalled(std::int32_t index);
  void updateText();
  void repeat();

  // Filled by position, the four flags first and then the four numbers, each in slot order.
  // Swapping two of the same kind would compile and exchange slots unnoticed. A newly built object
  // gives true, false, false, false, 0, 0, 0, 0.
  persistence::RamSlotData snapshot() const {
    return {slotOne,          slotTwo,          slotThree,          slotFour,
            slotOneInstalled, slotTwoInstalled, slotThreeInstalled, slotFourInstalled};
  }

 private:
  void save();

  // Empty means no record is held, unlike a record whose slots are all locked and empty.
  std::optional<persistence::RamSlotData> data;
  runtime::Element* slot_one = nullptr;
  runtime::Element* slot_two = nullptr;
  runtime::Element* slot_three = nullptr;
  runtime::Element* slot_four = nullptr;
  runtime::Element* slot_one_button = nullptr;
  runtime::Element* slot_two_button = nullptr;
  runtime::Element* slot_three_button = nullptr;
  runtime::Element* slot_four_button = nullptr;
  runtime::Label* ram1Text = nullptr;
  runtime::Label* ram2Text = nullptr;
  runtime::Label* ram3Text = nullptr;
  runtime::Label* ram4Text = nullptr;
  EntryNames* ramShopOne = nullptr;
  EntryNames* ramShopTwo = nullptr;
  EntryNames* ramShopThree = nullptr;
  EntryNames* ramShopFour = nullptr;
  // Slot one starts unlocked and the other three locked.
  bool slotOne = true;
  bool slotTwo = false;
  bool slotThree = false;
  bool slotFour = false;
  // No link to the flags is kept by the getters: PartPictures draws a slot's number without asking
  // whether the slot is unlocked.
  std::int32_t slotOneInstalled = 0;
  std::int32_t slotTwoInstalled = 0;
  std::int32_t slotThreeInstalled = 0;
  std::int32_t slotFourInstalled = 0;

  std::string text_;  // reused for log lines
};

}  // namespace coinrig::game
