#include "GameComponents.h"

#include "coinrig/runtime/Registry.h"

namespace coinrig::game {

void registerBoosts(runtime::ComponentRegistry& registry) {
  (void)registry;
}

}  // namespace coinrig::game
