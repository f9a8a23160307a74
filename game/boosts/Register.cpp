#include "GameComponents.h"

#include "boosts/OfflineIncome.h"
#include "boosts/Overclock.h"
#include "coinrig/runtime/Registry.h"
// Components that the fields refer to, complete so that their wiring is checked.
#include "economy/Score.h"
#include "shell/SlideMenu.h"

namespace coinrig::game {

void registerBoosts(runtime::ComponentRegistry& registry) {
  registry.add<OfflineIncome>();
  registry.add<Overclock>();
}

}  // namespace coinrig::game
