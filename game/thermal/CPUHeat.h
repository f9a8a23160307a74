/*
 * Specialises the shared heat source with its own starting growth and binds the inherited graph
 * and labels to this component's field keys.
 */
#pragma once

#include "thermal/HeatSource.h"

namespace coinrig::game {

// The processor's heat; processor models lower its growth.
class CPUHeat : public HeatSource {
 public:
  static constexpr std::string_view kTypeName = "CPUHeat";
  template <class V>
  static void describe(V& v) {
    v.state("overheatValue", &CPUHeat::overheatValue);
    v.state("maxHeat", &CPUHeat::maxHeat);
    v.state("heatGrowth", &CPUHeat::heatGrowth);
    v.state("overheatImg", &CPUHeat::overheatImg);
    v.authored("cpuGraph", &CPUHeat::graph);
    v.authored("overHeatText", &CPUHeat::heatText);
    v.authored("cpuUsage", &CPUHeat::usageText);
  }
  CPUHeat() : HeatSource(0.3f) {}
  // Reductions accumulate and take effect at the next addHeat: 0.3 less 0.1 climbs by 0.2 a step.
  void removeHeatGrowth(float value) { heatGrowth -= value; }
};

}  // namespace coinrig::game
