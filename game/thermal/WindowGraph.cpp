#include "thermal/WindowGraph.h"

#include <algorithm>

namespace coinrig::game {

void WindowGraph::UpdateList(float value) {
  // Shift in place: the list keeps its length and its storage.
  std::rotate(valueList.begin(), valueList.begin() + 1, valueList.end());
  valueList.back() = value;
}

}  // namespace coinrig::game
