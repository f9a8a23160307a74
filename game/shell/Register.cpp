#include "GameComponents.h"

#include "coinrig/runtime/Registry.h"
#include "shell/BarScaler.h"
#include "shell/Loading.h"
#include "shell/Mute.h"
#include "shell/ChangeContent.h"
#include "shell/ChangeGPUContent.h"

namespace coinrig::game {

void registerShell(runtime::ComponentRegistry& registry) {
  registry.add<BarScaler>();
  registry.add<Loading>();
  registry.add<Mute>();
  registry.add<ChangeContent>();
  registry.add<ChangeGPUContent>();
}

}  // namespace coinrig::game
