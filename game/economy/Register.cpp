#include "GameComponents.h"

#include "coinrig/runtime/Registry.h"
#include "economy/Score.h"
#include "economy/ScoreFormat.h"
// Components that the fields refer to, complete so that their wiring is checked.
#include "thermal/SystemHeat.h"

namespace coinrig::game {

void registerEconomy(runtime::ComponentRegistry& registry) {
  registry.add<Score>();
  registry.add<ScoreFormat>();
}

}  // namespace coinrig::game
