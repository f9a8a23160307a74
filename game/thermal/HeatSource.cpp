#include "thermal/HeatSource.h"

#include "coinrig/runtime/Runtime.h"
#include "numbers/NumberPattern.h"
#include "thermal/WindowGraph.h"

namespace coinrig::game {

void HeatSource::activate() {
  overheatImg = element().image();
  repeat(0, 0.1, [this] { addHeat(); });
  repeat(0, 0.5, [this] { textUpdate(); });
}

void HeatSource::show(runtime::Label& label, runtime::ShownValue& shown, float value, std::string_view suffix) {
  // The text follows the whole number it rounds to where there is one (the temperature climbs
  // by fractions of a degree), else the float bit for bit; the top bit keeps the two apart.
  std::uint32_t whole = 0;
  const std::uint64_t bits = wholeOfFloat(value, whole) ? (std::uint64_t{1} << 63) | whole : runtime::ShownValue::bits(value);
  if (shown.unchanged(label, bits, suffix) && runtime().skipUnchanged()) return;
  text_.clear();
  appendNumber(text_, value, Precision::Single, "0");
  text_ += suffix;
  label.setText(text_);
  shown.note(label, bits, suffix);
}

void HeatSource::addHeat() {
  // The label shows the temperature from before this step.
  show(*heatText, heatShown_, overheatValue, "°C");

  // The ceiling is tested first, so a lowered ceiling pulls the temperature straight down.
  if (overheatValue >= maxHeat) {
    overheatValue = maxHeat;
  } else if (overheatValue < 20) {
    overheatValue = 20;
  } else {
    // A step may pass the ceiling, and the next call pulls it back: 99.9 becomes 100.2, then 100.
    overheatValue = overheatValue + heatGrowth;
  }

  // Opacity runs from 0 at 20 degrees to 0.8 at 100.
  if (overheatImg != nullptr) overheatImg->setColor({1, 0, 0, overheatValue / 100.0f - 0.2f});
}

void HeatSource::textUpdate() {
  // This equals overheatValue / maxHeat * 100, so 45 under a ceiling of 90 shows 50%.
  const float usage = (maxHeat - (maxHeat - overheatValue)) / maxHeat * 100.0f;
  show(*usageText, usageShown_, usage, "%");
  graph->UpdateList(usage);
}

}  // namespace coinrig::game
