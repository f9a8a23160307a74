#include "GameComponents.h"

#include "boosts/OfflineIncome.h"
#include "coinrig/runtime/Registry.h"
// Components that the fields refer to, complete so that their wiring is checked.
#include "economy/Score.h"

namespace coinrig::game {

void registerBoosts(runtime::ComponentRegistry& registry) {
  registry.add<OfflineIncome>();
}

}  // namespace coinrig::game
