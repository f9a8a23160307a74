#include "GameComponents.h"

#include "boosts/NextGoal.h"
#include "boosts/OfflineIncome.h"
#include "boosts/Overclock.h"
#include "coinrig/runtime/Registry.h"
// Components that the fields refer to, complete so that their wiring is checked.
#include "economy/Score.h"
#include "economy/ScoreFormat.h"
#include "thermal/SystemHeat.h"
#include "shell/SlideMenu.h"

namespace coinrig::game {

void registerBoosts(runtime::ComponentRegistry& registry) {
  registry.add<OfflineIncome>();
  registry.add<Overclock>();
  registry.add<NextGoal>();
}

}  // namespace coinrig::game
