/*
 * Restores the slot flags and card numbers, then a timer turns the flags into visible elements.
 * The setters only store and save, and the screen follows at the next checkSlots(). Activation
 * belongs before them, since each one saves the whole snapshot, including fields it did not
 * change.
 */
#include "rig/GPUSlots.h"

#include "coinrig/runtime/Runtime.h"
#include "persistence/SaveLoad.h"

namespace coinrig::game {

void GPUSlots::activate() {
  data = runtime().extension<persistence::SaveLoad>().load<persistence::GPUSlotData>();
  if (data) {
    if (data->slotOne) slotOne = *data->slotOne;
    if (data->slotTwo) slotTwo = *data->slotTwo;
    if (data->slotOneInstalled) slotOneInstalled = *data->slotOneInstalled;
    if (data->slotTwoInstalled) slotTwoInstalled = *data->slotTwoInstalled;
  }
  repeat(0.1, 0.1, [this] { checkSlots(); });
}

void GPUSlots::setSlotOne(bool owned) {
  slotOne = owned;
  save();
}

void GPUSlots::setSlotTwo(bool owned) {
  slotTwo = owned;
  save();
}

void GPUSlots::setSlotOneInstalled(std::int32_t index) {
  slotOneInstalled = index;
  save();
}

void GPUSlots::setSlotTwoInstalled(std::int32_t index) {
  slotTwoInstalled = index;
  save();
}

void GPUSlots::checkSlots() {
  if (slotOne) {
    // The button is left as it is here; the slot-two branch below may show it.
    slot_one->setActive(true);
  } else {
    slot_one->setActive(false);
    slot_one_button->setActive(false);
  }
  // The buttons choose between the slots, so they appear only once there are two.
  if (slotTwo) {
    slot_two_button->setActive(true);
    slot_one_button->setActive(true);
  } else {
    // Slot one's button is not touched here, so losing slot two does not hide it.
    slot_two->setActive(false);
    slot_two_button->setActive(false);
  }
}

void GPUSlots::save() { runtime().extension<persistence::SaveLoad>().save(snapshot()); }

}  // namespace coinrig::game
