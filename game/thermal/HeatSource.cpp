#include "thermal/HeatSource.h"

#include "economy/NumberPattern.h"
#include "thermal/WindowGraph.h"

namespace coinrig::game {

void HeatSource::activate() {
  overheatImg = element().image();
  repeat(0, 0.1, [this] { addHeat(); });
  repeat(0, 0.5, [this] { textUpdate(); });
}

void HeatSource::addHeat() {
  // The label shows the temperature from before this step.
  text_.clear();
  appendNumber(text_, overheatValue, Precision::Single, "0");
  text_ += "°C";
  heatText->setText(text_);

  // The ceiling is tested first, so a lowered ceiling pulls the temperature straight down.
  if (overheatValue >= maxHeat) {
    overheatValue = maxHeat;
  } else if (overheatValue < 20) {
    overheatValue = 20;
  } else {
    overheatValue = overheatValue + heatGrowth;
  }

  if (overheatImg != nullptr) overheatImg->setColor({1, 0, 0, overheatValue / 100.0f - 0.2f});
}

void HeatSource::textUpdate() {
  const float usage = (maxHeat - (maxHeat - overheatValue)) / maxHeat * 100.0f;
  text_.clear();
  appendNumber(text_, usage, Precision::Single, "0");
  text_ += "%";
  usageText->setText(text_);
  graph->UpdateList(usage);
}

}  // namespace coinrig::game
