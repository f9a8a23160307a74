/*
 * Fills the one registry passed in by handing it to each subsystem's own registration in turn.
 */
#include "GameComponents.h"

namespace coinrig::game {

void registerComponents(runtime::ComponentRegistry& registry) {
  registerEconomy(registry);
  registerShops(registry);
  registerThermal(registry);
  registerRig(registry);
  registerShell(registry);
  registerBoosts(registry);
  registerOnline(registry);
}

}  // namespace coinrig::game
