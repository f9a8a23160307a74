/*
 * Gives the shared RAMShop base slot one's score and slot members, pairing entry 24 with the
 * setter for slot two.
 */
#include "shops/RAMShopOne.h"

#include "economy/Score.h"
#include "rig/RamSlots.h"

namespace coinrig::game {

namespace {

constexpr RamShopKind kKind{
    RAMShopOne::kTypeName, "ram1", 24,
    &Score::addRamOneMining, &RamSlots::getSlotOneInstalled, &RamSlots::setSlotOneInstalled,
    &RamSlots::setSlotTwo};

}  // namespace

RAMShopOne::RAMShopOne() : RAMShop(kKind) {}

}  // namespace coinrig::game
