/*
 * Specialises the shared heat source for another component type, adding no behaviour beyond its
 * growth.
 */
#pragma once

#include "thermal/HeatSource.h"

namespace coinrig::game {

// The first graphics-card position's heat.
class GPUHeat : public HeatSource {
 public:
  static constexpr std::string_view kTypeName = "GPUHeat";
  template <class V>
  static void describe(V& v) {
    v.state("overheatValue", &GPUHeat::overheatValue);
    v.state("maxHeat", &GPUHeat::maxHeat);
    v.state("heatGrowth", &GPUHeat::heatGrowth);
    v.state("overheatImg", &GPUHeat::overheatImg);
    v.authored("gpuGraph", &GPUHeat::graph);
    v.authored("gpuUsage", &GPUHeat::usageText);
    // Under this key the visitor gets the temperature label, not a heat component; the usage label
    // has its own key above.
    v.authored("gpuHeat", &GPUHeat::heatText);
  }
  GPUHeat() : HeatSource(0.27f) {}
};

}  // namespace coinrig::game
