#pragma once

#include <vector>

#include "coinrig/runtime/Scene.h"
#include "coinrig/runtime/Screen.h"

namespace coinrig::runtime {

// Turns pointer presses, moves and releases (interface units) into what a finger does on a
// phone: a press and release that stays put taps the bound element under it; a press that
// moves further than the threshold becomes a drag for the nearest element that takes drags
// (its drag handlers, or a scroll view, which scrolls). The wheel scrolls the scroll view
// under the pointer.
class PointerInput {
 public:
  static constexpr float kDragThreshold = 24;      // interface units
  static constexpr float kWheelStep = 130;         // interface units per wheel notch

  // `items` is the draw list of the frame the pointer sees (SceneWalk of the screen).
  void press(const std::vector<DrawItem>& items, Vec2 point);
  void move(Vec2 point);
  void release(Screen& screen, Vec2 point);
  // Positive steps scroll toward the top of the list.
  static void wheel(const std::vector<DrawItem>& items, Vec2 point, float steps);
  // Forgets the press, e.g. when the screen changes under it.
  void cancel();
  bool pressed() const { return state_ != State::Idle; }

 private:
  enum class State { Idle, Pressed, Dragging, Scrolling };
  void beginDrag(Vec2 point);

  State state_ = State::Idle;
  Element* tapTarget_ = nullptr;
  Element* dragTarget_ = nullptr;  // drag handlers, or a scroll view
  Vec2 pressAt_;
  Vec2 last_;
};

// Moves a scroll view by `delta` interface units (positive: toward the end of the list),
// within its range.
void scrollBy(ScrollView& view, float delta);

}  // namespace coinrig::runtime
