#pragma once

#include <array>
#include <string>
#include <vector>

#include "coinrig/runtime/Component.h"
#include "coinrig/runtime/Inspect.h"

namespace coinrig::game {

// The point and segment elements a graph draws with: made once at activation, then only
// moved, so a redraw creates nothing.
struct GraphPool {
  static constexpr std::size_t kSize = 10;
  std::array<runtime::Element*, kSize> elements{};
};

// A pool prints each element with where it is drawn: its position from the bottom-left
// corner of the graph it belongs to, its size and its rotation.
runtime::Json inspectValue(const GraphPool& pool);

// A usage graph of the task manager: the last seven values (percentages), oldest first,
// drawn as a line of thin segments inside the container, redrawn on every new value.
class WindowGraph : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "WindowGraph";
  static constexpr std::size_t kValues = 7;
  // Horizontal distance between two values, in interface units.
  static constexpr float kStep = 50;
  static constexpr float kPointSize = 11;
  static constexpr float kLineWidth = 3;
  static constexpr runtime::Color kLineColor{0.0859375f, 0.4921875f, 0.625f, 1};

  template <class V>
  static void describe(V& v) {
    v.authored("circleSprite", &WindowGraph::circleSprite);
    v.authored("graphContainer", &WindowGraph::graphContainer);
    v.state("valueList", &WindowGraph::valueList);
    v.state("points", &WindowGraph::points);
    v.state("dotConnection", &WindowGraph::dotConnection);
  }

  void activate() override;

  void UpdateList(float value);
  void ShowGraph(const std::vector<float>& values);
  runtime::Element* CreateCircle(runtime::Vec2 anchoredPosition, int i);
  void CreateDotConnection(runtime::Vec2 dotPositionA, runtime::Vec2 dotPositionB, int i);
  const std::vector<float>& values() const { return valueList; }

 private:
  // Places `element` inside the container with its position measured from the container's
  // bottom-left corner.
  void place(runtime::Element& element, runtime::Vec2 anchoredPosition) const;
  // The same, for an element already in the container.
  void moveTo(runtime::Element& element, runtime::Vec2 anchoredPosition) const;

  std::string circleSprite;
  runtime::Element* graphContainer = nullptr;
  std::vector<float> valueList = std::vector<float>(kValues, 0.0f);
  GraphPool points;
  GraphPool dotConnection;
  // A segment's length, turn and half extents for the rise (dx, dy) between its points.
  struct Span {
    float dx = 0;
    float dy = 0;
    float length = 0;
    float halfX = 0;
    float halfY = 0;
    float rotation = 0;
    bool set = false;
  };
  // The span of segment `i`, from those of the last redraws when one had the same rise.
  Span spanFor(float dx, float dy, std::size_t i);

  // What the last redraw drew: the values and the container's size.
  std::vector<float> drawn_;
  runtime::Vec2 drawnContainer_;
  bool drawnSet_ = false;
  std::size_t drawnInFull_ = 0;  // the points and segments drawn in full once, from the first
  runtime::Ticks redrawnAt_ = -1;  // when UpdateList last redrew
  std::array<Span, GraphPool::kSize> spans_{};
};

}  // namespace coinrig::game
