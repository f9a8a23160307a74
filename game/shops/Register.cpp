#include "GameComponents.h"

#include "coinrig/runtime/Registry.h"
#include "shops/CPUShop.h"
#include "shops/GPUShop.h"
// Components that the fields refer to, complete so that their wiring is checked.
#include "economy/Score.h"
#include "thermal/CPUHeat.h"
#include "thermal/GPUHeat.h"
#include "thermal/GPU2Heat.h"
#include "rig/Installed.h"
#include "rig/GPUSlots.h"
#include "rig/CaseFans.h"

namespace coinrig::game {

void registerShops(runtime::ComponentRegistry& registry) {
  registry.add<CPUShop>();
  registry.add<GPUShop>();
}

}  // namespace coinrig::game
