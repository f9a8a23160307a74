#pragma once

#include <cstdint>
#include <string>

#include "coinrig/runtime/Component.h"

namespace coinrig::game {

class WindowGraph;

// What the processor and the two card positions share: a temperature that climbs by its
// growth every 0.1 s up to its ceiling, a red overlay that deepens with it, and the
// temperature and usage labels with a usage graph.
class HeatSource : public runtime::Component {
 public:
  void activate() override;

  void addHeat();
  void textUpdate();
  void clearHeat() { overheatValue = 20; }
  float getOverheatValue() const { return overheatValue; }
  void removeMaxHeat(float value) { maxHeat -= value; }
  float getMaxHeat() const { return maxHeat; }
  float getHeatGrowth() const { return heatGrowth; }

 protected:
  explicit HeatSource(float growth) : heatGrowth(growth) {}

  float overheatValue = 20;
  float maxHeat = 100;
  float heatGrowth;
  runtime::Image* overheatImg = nullptr;
  WindowGraph* graph = nullptr;
  runtime::Label* heatText = nullptr;
  runtime::Label* usageText = nullptr;

 private:
  // The number a label was last given and the label's revision just after, so a label whose
  // number stays put (the temperature at its ceiling) is not formatted again.
  struct Shown {
    std::uint32_t bits = 0;
    std::uint64_t revision = 0;
    bool set = false;
  };
  // Writes `value` with `suffix` into `label` unless it already shows exactly that.
  void show(runtime::Label& label, Shown& shown, float value, const char* suffix);

  std::string text_;
  Shown heatShown_;
  Shown usageShown_;
};

}  // namespace coinrig::game
