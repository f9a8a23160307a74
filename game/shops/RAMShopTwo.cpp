/*
 * Gives the shared RAMShop base slot two's score and slot members, pairing entry 39 with the
 * setter for slot three.
 */
#include "shops/RAMShopTwo.h"

#include "economy/Score.h"
#include "rig/RamSlots.h"

namespace coinrig::game {

namespace {

constexpr RamShopKind kKind{
    RAMShopTwo::kTypeName, "ram2", 39,
    &Score::addRamTwoMining, &RamSlots::getSlotTwoInstalled, &RamSlots::setSlotTwoInstalled,
    &RamSlots::setSlotThree};

}  // namespace

RAMShopTwo::RAMShopTwo() : RAMShop(kKind) {}

}  // namespace coinrig::game
