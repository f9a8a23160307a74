#pragma once

#include <cstdint>
#include <string>

#include "coinrig/runtime/Component.h"

namespace coinrig::game {

class WindowGraph;

// The memory figure of the task manager: a random whole percentage every half second, shown
// on its label and fed to its graph. Decoration: it depends on nothing in the rig.
class MemoryUpdate : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "MemoryUpdate";
  static constexpr std::int32_t kLowest = 15;
  static constexpr std::int32_t kAboveHighest = 80;
  static constexpr double kPeriod = 0.5;

  template <class V>
  static void describe(V& v) {
    v.authored("ramGraph", &MemoryUpdate::ramGraph);
    v.authored("usage", &MemoryUpdate::usage);
    v.state("usageVal", &MemoryUpdate::usageVal);
  }

  void activate() override;
  void changeUsage();

 private:
  void showUsage();

  WindowGraph* ramGraph = nullptr;
  runtime::Label* usage = nullptr;
  std::int32_t usageVal = 20;
  std::string text_;
};

}  // namespace coinrig::game
