/*
 * Gives the shared RAMShop base slot three's score and slot members, pairing entry 49 with the
 * setter for slot four.
 */
#include "shops/RAMShopThree.h"

#include "economy/Score.h"
#include "rig/RamSlots.h"

namespace coinrig::game {

namespace {

constexpr RamShopKind kKind{
    RAMShopThree::kTypeName, "ram3", 49,
    &Score::addRamThreeMining, &RamSlots::getSlotThreeInstalled, &RamSlots::setSlotThreeInstalled,
    &RamSlots::setSlotFour};

}  // namespace

RAMShopThree::RAMShopThree() : RAMShop(kKind) {}

}  // namespace coinrig::game
