#include "GameComponents.h"

#include "coinrig/runtime/Registry.h"
#include "economy/Score.h"
#include "rig/CPUFan.h"
#include "rig/CaseFans.h"
#include "rig/GPUSlots.h"
#include "rig/Installed.h"
#include "rig/RamSlots.h"
#include "shell/BarScaler.h"
#include "shell/ChangeContent.h"
#include "shell/ChangeGPUContent.h"
#include "shell/Loading.h"
#include "shell/Mute.h"
#include "thermal/CPUHeat.h"
#include "thermal/GPU2Heat.h"
#include "thermal/GPUHeat.h"
#include "thermal/SystemHeat.h"
#include "thermal/WindowGraph.h"

namespace coinrig::game {

void registerComponents(runtime::ComponentRegistry& registry) {
  registry.add<Score>();
  registry.add<CPUHeat>();
  registry.add<GPUHeat>();
  registry.add<GPU2Heat>();
  registry.add<SystemHeat>();
  registry.add<WindowGraph>();
  registry.add<Installed>();
  registry.add<GPUSlots>();
  registry.add<RamSlots>();
  registry.add<CaseFans>();
  registry.add<CPUFan>();
  registry.add<BarScaler>();
  registry.add<Loading>();
  registry.add<Mute>();
  registry.add<ChangeContent>();
  registry.add<ChangeGPUContent>();
}

}  // namespace coinrig::game
