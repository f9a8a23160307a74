#pragma once

#include <vector>

#include "coinrig/runtime/Component.h"

namespace coinrig::game {

// A usage graph of the task manager: the last seven values, oldest first.
class WindowGraph : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "WindowGraph";
  static constexpr std::size_t kValues = 7;
  template <class V>
  static void describe(V& v) {
    v.state("valueList", &WindowGraph::valueList);
  }

  void UpdateList(float value);
  const std::vector<float>& values() const { return valueList; }

 private:
  std::vector<float> valueList = std::vector<float>(kValues, 0.0f);
};

}  // namespace coinrig::game
