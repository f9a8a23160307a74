#include "GameComponents.h"

#include "coinrig/runtime/Registry.h"
#include "economy/Score.h"
// Components that the fields refer to, complete so that their wiring is checked.
#include "thermal/SystemHeat.h"

namespace coinrig::game {

void registerEconomy(runtime::ComponentRegistry& registry) {
  registry.add<Score>();
}

}  // namespace coinrig::game
