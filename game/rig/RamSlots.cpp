/*
 * Restores the unlock flags and module numbers of four memory slots, then a timer shows or hides
 * the slots and buttons to match. The module setters only store and save; labels follow when
 * updateText() is called. Each slot takes its module names from a shop of its own.
 */
#include "rig/RamSlots.h"

#include "coinrig/platform/Log.h"
#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Runtime.h"
#include "persistence/SaveLoad.h"

namespace coinrig::game {

namespace {

void showBoth(runtime::Element* slot, runtime::Element* button, bool shown) {
  slot->setActive(shown);
  button->setActive(shown);
}

// Slot `slot`'s label: "N/A" while locked, the default module while empty, else the name of
// entry `index` - 1 of the slot's shop. An index beyond the catalogue can only come from a
// damaged record: logged, and shown as the default module.
void fill(runtime::Label* label, bool unlocked, std::int32_t index, const EntryNames& shop, int slot,
          platform::Log& log, std::string& scratch) {
  // The lock is tested first, so a locked slot reads "N/A" even when a module number is stored for
  // it.
  if (!unlocked) {
    label->setText("N/A");
  } else if (index >= 1 && index <= shop.nameCount()) {
    // Numbers start at 1 and entries at 0: index 3 reads entry 2, and index nameCount() reads the
    // last.
    label->setText(shop.nameOf(0, index - 1));
  } else {
    // Zero and negative numbers also reach this branch, but they get the default label without a
    // log line.
    if (index > shop.nameCount()) {
      scratch = "RamSlots: slot ";
      scratch += std::to_string(slot);
      scratch += " index ";
      scratch += std::to_string(index);
      scratch += " names no module of its shop; shown as the default module";
      log.info(scratch);
    }
    label->setText("DDR1 256MB");
  }
}

}  // namespace

void RamSlots::activate() {
  data = runtime().extension<persistence::SaveLoad>().load<persistence::RamSlotData>();
  // A value absent from the record leaves its field unchanged.
  if (data) {
    if (data->slotOne) slotOne = *data->slotOne;
    if (data->slotTwo) slotTwo = *data->slotTwo;
    if (data->slotThree) slotThree = *data->slotThree;
    if (data->slotFour) slotFour = *data->slotFour;
    if (data->slotOneInstalled) slotOneInstalled = *data->slotOneInstalled;
    if (data->slotTwoInstalled) slotTwoInstalled = *data->slotTwoInstalled;
    if (data->slotThreeInstalled) slotThreeInstalled = *data->slotThreeInstalled;
    if (data->slotFourInstalled) slotFourInstalled = *data->slotFourInstalled;
  }
  // The class's own repeat() hides the base timer function of that name, so the base must be named
  // here. The lambda calls the class's version, every half second after the first 0.1.
  Component::repeat(0.1, 0.5, [this] { repeat(); });
}

void RamSlots::setSlotOneInstalled(std::int32_t index) {
  slotOneInstalled = index;
  save();
}

void RamSlots::setSlotTwoInstalled(std::int32_t index) {
  slotTwoInstalled = index;
  save();
}

void RamSlots::setSlotThreeInstalled(std::int32_t index) {
  slotThreeInstalled = index;
  save();
}

void RamSlots::setSlotFourInstalled(std::int32_t index) {
  slotFourInstalled = index;
  save();
}

void RamSlots::updateText() {
  platform::Log& log = services().log;
  // The shops are dereferenced even for locked slots, so all four must be set before this call.
  fill(ram1Text, slotOne, slotOneInstalled, *ramShopOne, 1, log, text_);
  fill(ram2Text, slotTwo, slotTwoInstalled, *ramShopTwo, 2, log, text_);
  fill(ram3Text, slotThree, slotThreeInstalled, *ramShopThree, 3, log, text_);
  fill(ram4Text, slotFour, slotFourInstalled, *ramShopFour, 4, log, text_);
}

void RamSlots::repeat() {
  if (slotOne) {
    slot_one->setActive(true);
  } else {
    // This also hides slot one's button, but the slot-two branch runs later and can show it again.
    showBoth(slot_one, slot_one_button, false);
  }
  if (slotTwo) {
    slot_two->setActive(true);
    // With a second slot there is a choice to make, so slot one gets its button too. While only
    // slot one is unlocked, its button is left as it was.
    slot_one_button->setActive(true);
    slot_two_button->setActive(true);
  } else {
    showBoth(slot_two, slot_two_button, false);
  }
  // Slots three and four each depend on their own flag alone, with slot and button switched
  // together.
  showBoth(slot_three, slot_three_button, slotThree);
  showBoth(slot_four, slot_four_button, slotFour);
}

// Writes all four slots at once, so the record must be loaded before the first setter runs, or
// unchanged slots would be saved with their starting values.
void RamSlots::save() { runtime().extension<persistence::SaveLoad>().save(snapshot()); }

}  // namespace coinrig::game
