/*
 * Displays a randomly drawn memory usage, sending the same number to the percentage label and the
 * graph at a fixed period.
 */
#include "thermal/MemoryUpdate.h"

#include <charconv>

#include "coinrig/platform/Random.h"
#include "coinrig/platform/Services.h"
#include "thermal/WindowGraph.h"

namespace coinrig::game {

void MemoryUpdate::activate() {
  // Fills the label with the starting value without adding a point to the graph.
  showUsage();
  repeat(0, kPeriod, [this] { changeUsage(); });
}

void MemoryUpdate::changeUsage() {
  usageVal = services().random.range(kLowest, kAboveHighest);
  showUsage();
  ramGraph->UpdateList(static_cast<float>(usageVal));
}

void MemoryUpdate::showUsage() {
  char digits[12];
  auto* const end = std::to_chars(digits, digits + sizeof digits, usageVal).ptr;
  text_.assign(digits, end);
  text_ += '%';
  usage->setText(text_);
}

}  // namespace coinrig::game
