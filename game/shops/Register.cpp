/*
 * Hands ten component types to the runtime's registry in a single call, so the caller need not
 * include the individual shop headers.
 */
#include "GameComponents.h"

#include "coinrig/runtime/Registry.h"
#include "shops/CPUShop.h"
#include "shops/GPUShop.h"
#include "shops/RAMShopOne.h"
#include "shops/RAMShopTwo.h"
#include "shops/RAMShopThree.h"
#include "shops/RAMShopFour.h"
#include "shops/PSUShop.h"
#include "shops/PSUTime.h"
#include "shops/CoolingShop.h"
#include "shops/BuyAmount.h"
// Components that the fields refer to, complete so that their wiring is checked.
#include "economy/Score.h"
#include "thermal/CPUHeat.h"
#include "thermal/GPUHeat.h"
#include "thermal/GPU2Heat.h"
#include "rig/Installed.h"
#include "rig/GPUSlots.h"
#include "rig/RamSlots.h"
#include "rig/CaseFans.h"

namespace coinrig::game {

// The memory shops are added as four concrete classes, since each has its own type name and field
// description. A new component of this group needs its own line here.
void registerShops(runtime::ComponentRegistry& registry) {
  registry.add<CPUShop>();
  registry.add<GPUShop>();
  registry.add<RAMShopOne>();
  registry.add<RAMShopTwo>();
  registry.add<RAMShopThree>();
  registry.add<RAMShopFour>();
  registry.add<PSUShop>();
  registry.add<PSUTime>();
  registry.add<CoolingShop>();
  registry.add<BuyAmount>();
}

}  // namespace coinrig::game
