/*
 * Hands the caller's registry the thermal component types in one call: the three heat sources, the
 * figure that combines them, the graph and the memory display.
 */
#include "GameComponents.h"

#include "coinrig/runtime/Registry.h"
#include "thermal/CPUHeat.h"
#include "thermal/GPUHeat.h"
#include "thermal/GPU2Heat.h"
#include "thermal/MemoryUpdate.h"
#include "thermal/SystemHeat.h"
#include "thermal/WindowGraph.h"

namespace coinrig::game {

void registerThermal(runtime::ComponentRegistry& registry) {
  registry.add<CPUHeat>();
  registry.add<GPUHeat>();
  registry.add<GPU2Heat>();
  registry.add<SystemHeat>();
  registry.add<WindowGraph>();
  registry.add<MemoryUpdate>();
}

}  // namespace coinrig::game
