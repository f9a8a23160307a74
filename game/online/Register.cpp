#include "GameComponents.h"

#include "coinrig/runtime/Registry.h"
#include "online/LeaderboardsAcheivments.h"

namespace coinrig::game {

void registerOnline(runtime::ComponentRegistry& registry) {
  registry.add<LeaderboardsAcheivments>();
}

}  // namespace coinrig::game
