#include "GameComponents.h"

#include "coinrig/runtime/Registry.h"
#include "shell/BarScaler.h"
#include "shell/Loading.h"
#include "shell/Mute.h"

namespace coinrig::game {

void registerComponents(runtime::ComponentRegistry& registry) {
  registry.add<BarScaler>();
  registry.add<Loading>();
  registry.add<Mute>();
}

}  // namespace coinrig::game
