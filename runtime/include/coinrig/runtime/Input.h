#pragma once

#include "coinrig/runtime/PointerInput.h"
#include "coinrig/runtime/Scene.h"
#include "coinrig/runtime/Viewport.h"

namespace coinrig::runtime {

class Runtime;

// The pointer as every frontend hands it to the game: the SDL window, the browser page and
// the script driver's `touch` and `swipe` call these with points in interface units (the
// 1080 x 1920 canvas, origin at the bottom left, y up). Each press walks the current screen
// in draw order and hit-tests it, so a finger reaches only what a player sees on top; a
// press and release that stays within the drag threshold taps, a longer move drags the
// nearest drag handler or scrolls the nearest scroll view, and the wheel scrolls the view
// under the point. A press on a screen that has since been replaced is forgotten.
class InputDispatch {
 public:
  explicit InputDispatch(Runtime& runtime) : runtime_(runtime) {}

  void pointerDown(Vec2 point);
  void pointerMove(Vec2 point);
  void pointerUp(Vec2 point);
  // Wheel notches at `point`; positive scrolls toward the top of the list.
  void wheel(Vec2 point, float steps);
  // Forgets a press without tapping or ending a drag (the pointer left, an overlay came up).
  void cancel() { pointer_.cancel(); }
  bool pressed() const { return pointer_.pressed() && ScreenIdentity::of(screen()) == pressed_; }

  // Whether a finger could tap `target` on the current screen now (see touchReach).
  TouchReach reach(const Element& target);

 private:
  Screen* screen() const;
  // False, with the press forgotten, when the screen it began on has gone.
  bool stillPressed();

  Runtime& runtime_;
  PointerInput pointer_;
  SceneWalk walk_;
  ScreenIdentity pressed_;
};

}  // namespace coinrig::runtime
