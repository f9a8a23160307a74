/*
 * Specialises the shared heat source with a growth of 0.27 and its own field keys.
 */
#pragma once

#include "thermal/HeatSource.h"

namespace coinrig::game {

// The second graphics-card position's heat.
class GPU2Heat : public HeatSource {
 public:
  static constexpr std::string_view kTypeName = "GPU2Heat";
  template <class V>
  static void describe(V& v) {
    v.state("overheatValue", &GPU2Heat::overheatValue);
    v.state("maxHeat", &GPU2Heat::maxHeat);
    v.state("heatGrowth", &GPU2Heat::heatGrowth);
    v.state("overheatImg", &GPU2Heat::overheatImg);
    v.authored("gpuGraph", &GPU2Heat::graph);
    v.authored("gpuUsage", &GPU2Heat::usageText);
    v.authored("gpuHeat", &GPU2Heat::heatText);
  }
  // At 0.27 per 0.1 s step, climbing from 20 to the initial ceiling of 100 takes about 30 seconds.
  GPU2Heat() : HeatSource(0.27f) {}
};

}  // namespace coinrig::game
