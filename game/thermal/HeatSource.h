#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "coinrig/runtime/Component.h"
#include "coinrig/runtime/ShownValue.h"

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
  // Writes `value` with `suffix` into `label` unless it already shows exactly that (the
  // temperature at its ceiling is not formatted again).
  void show(runtime::Label& label, runtime::ShownValue& shown, float value, std::string_view suffix);

  std::string text_;
  runtime::ShownValue heatShown_;
  runtime::ShownValue usageShown_;
};

}  // namespace coinrig::game
