#include "GameComponents.h"

#include "coinrig/runtime/Registry.h"

namespace coinrig::game {

void registerOnline(runtime::ComponentRegistry& registry) {
  (void)registry;
}

}  // namespace coinrig::game
