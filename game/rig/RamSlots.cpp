#include "rig/RamSlots.h"

#include "coinrig/runtime/Runtime.h"
#include "persistence/SaveLoad.h"

namespace coinrig::game {

namespace {

void showBoth(runtime::Element* slot, runtime::Element* button, bool shown) {
  slot->setActive(shown);
  button->setActive(shown);
}

}  // namespace

void RamSlots::activate() {
  data = runtime().extension<persistence::SaveLoad>().load<persistence::RamSlotData>();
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
  // Filled in once the memory shops name their modules.
  auto fill = [](runtime::Label* label, bool unlocked, std::int32_t index) {
    if (!unlocked) {
      label->setText("N/A");
    } else if (index <= 0) {
      label->setText("DDR1 256MB");
    }
  };
  fill(ram1Text, slotOne, slotOneInstalled);
  fill(ram2Text, slotTwo, slotTwoInstalled);
  fill(ram3Text, slotThree, slotThreeInstalled);
  fill(ram4Text, slotFour, slotFourInstalled);
}

void RamSlots::repeat() {
  if (slotOne) {
    slot_one->setActive(true);
  } else {
    showBoth(slot_one, slot_one_button, false);
  }
  if (slotTwo) {
    slot_two->setActive(true);
    slot_one_button->setActive(true);
    slot_two_button->setActive(true);
  } else {
    showBoth(slot_two, slot_two_button, false);
  }
  showBoth(slot_three, slot_three_button, slotThree);
  showBoth(slot_four, slot_four_button, slotFour);
}

void RamSlots::save() { runtime().extension<persistence::SaveLoad>().save(snapshot()); }

}  // namespace coinrig::game
