/*
 * Adds the component types of the online screens to the registry the caller passes in; a new
 * online component needs its line here.
 */
#include "GameComponents.h"

#include "coinrig/runtime/Registry.h"
#include "online/CloudConflict.h"
#include "online/LeaderboardsAcheivments.h"
#include "online/NameEntry.h"
#include "online/ServiceOverlay.h"

namespace coinrig::game {

void registerOnline(runtime::ComponentRegistry& registry) {
  registry.add<CloudConflict>();
  registry.add<LeaderboardsAcheivments>();
  registry.add<NameEntry>();
  registry.add<ServiceOverlay>();
}

}  // namespace coinrig::game
