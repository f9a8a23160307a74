/*
 * Passes pointer events on to the current screen's elements. A press walks the element tree into a
 * draw list for pointer_ and notes which screen it began on; moves and the release count only
 * while that screen is still current. Wheel steps and reach queries do not depend on a press and
 * walk the tree afresh.
 */
#include "coinrig/runtime/Input.h"

#include "coinrig/runtime/Runtime.h"

namespace coinrig::runtime {

namespace {

bool onCanvas(Vec2 p, Vec2 canvas) { return p.x >= 0 && p.y >= 0 && p.x <= canvas.x && p.y <= canvas.y; }

}  // namespace

Screen* InputDispatch::screen() const { return runtime_.screen(); }

// Has a side effect: when the screen was replaced during the press, the gesture is cancelled here,
// so it cannot carry on into the new screen.
bool InputDispatch::stillPressed() {
  if (!pointer_.pressed()) return false;
  if (ScreenIdentity::of(screen()) == pressed_) return true;
  pointer_.cancel();
  return false;
}

void InputDispatch::pointerDown(Vec2 point) {
  pointer_.cancel();
  Screen* current = screen();
  if (current == nullptr) return;
  // Beyond the canvas (the window's side bars) nothing is drawn, so nothing is hit.
  static const std::vector<DrawItem> kNothing;
  pointer_.press(onCanvas(point, runtime_.shape().canvas) ? walk_.walk(current->root()) : kNothing, point);
  pressed_ = ScreenIdentity::of(current);
}

void InputDispatch::pointerMove(Vec2 point) {
  if (stillPressed()) pointer_.move(point);
}

void InputDispatch::pointerUp(Vec2 point) {
  if (stillPressed()) pointer_.release(*screen(), point);
  pointer_.cancel();
}

void InputDispatch::wheel(Vec2 point, float steps) {
  Screen* current = screen();
  if (current == nullptr || !onCanvas(point, runtime_.shape().canvas)) return;
  PointerInput::wheel(walk_.walk(current->root()), point, steps);
}

TouchReach InputDispatch::reach(const Element& target) {
  Screen* current = screen();
  if (current == nullptr) return {};
  return touchReach(walk_.walk(current->root()), target, runtime_.shape().canvas);
}

}  // namespace coinrig::runtime
