/*
 * Gives the shared RAMShop base slot four's score and slot members, with -1 and a null setter as
 * unlock.
 */
#include "shops/RAMShopFour.h"

#include "economy/Score.h"
#include "rig/RamSlots.h"

namespace coinrig::game {

namespace {

constexpr RamShopKind kKind{
    RAMShopFour::kTypeName, "ram4", -1,
    &Score::addRamFourMining, &RamSlots::getSlotFourInstalled, &RamSlots::setSlotFourInstalled,
    nullptr};

}  // namespace

RAMShopFour::RAMShopFour() : RAMShop(kKind) {}

}  // namespace coinrig::game
