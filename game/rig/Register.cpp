#include "GameComponents.h"

#include "coinrig/runtime/Registry.h"
#include "rig/Installed.h"
#include "rig/PartPictures.h"
#include "rig/GPUSlots.h"
#include "rig/RamSlots.h"
#include "rig/CaseFans.h"
#include "rig/CPUFan.h"
// Components that the fields refer to, complete so that their wiring is checked.
#include "thermal/CPUHeat.h"

namespace coinrig::game {

void registerRig(runtime::ComponentRegistry& registry) {
  registry.add<Installed>();
  registry.add<PartPictures>();
  registry.add<GPUSlots>();
  registry.add<RamSlots>();
  registry.add<CaseFans>();
  registry.add<CPUFan>();
}

}  // namespace coinrig::game
