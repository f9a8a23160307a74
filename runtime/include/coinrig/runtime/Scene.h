#pragma once

#include <cstdint>
#include <vector>

#include "coinrig/runtime/Element.h"
#include "coinrig/runtime/Geometry.h"
#include "coinrig/runtime/Screen.h"

namespace coinrig::runtime {

// One shown element in draw order, with where it lands in interface space.
struct DrawItem {
  Element* element = nullptr;
  Affine world;    // its local space to interface space, scroll offsets included
  Rect clip;       // the scroll views around it; only meaningful when `clipped`
  bool clipped = false;
};

// Walks a screen's element tree in draw order (parents before children, children in order),
// skipping hidden branches. A scroll view moves its content element by its offset and clips
// everything inside it to its own rectangle. The list is kept between walks, so a frame
// allocates nothing once it has grown.
class SceneWalk {
 public:
  const std::vector<DrawItem>& walk(Element& root);
  const std::vector<DrawItem>& items() const { return items_; }
  void clear() { items_.clear(); }

 private:
  void visit(Element& element, const Affine& parentWorld, const Rect& clip,
             bool clipped);

  std::vector<DrawItem> items_;
  std::vector<const ScrollView*> scrolls_;
};

// Whether an element stops the pointer: bound to a tap, taking drags, a scroll view, or a
// shown image with a picture or a colour at least half opaque. Labels and faint colour
// boxes (highlights over what they point at) let the pointer through.
bool catchesPointer(const Element& element);

// The topmost element under `point` that catches the pointer, or null.
Element* hitTest(const std::vector<DrawItem>& items, Vec2 point);

// What a tap on `hit` runs: the nearest element from it up that is bound to a tap, or null.
Element* tapTargetOf(Element* hit);

// Whether a player's finger can tap `target` now, and where.
struct TouchReach {
  enum class Kind { Touchable, OffScreen, Covered };
  Kind kind = Kind::OffScreen;
  Vec2 point;               // Touchable: a point whose tap runs `target`
  Element* cover = nullptr;  // Covered: what a touch at its visible middle hits (may be null)
};
// `items` is the draw list of the screen as shown. Off screen: no part of the element lies
// inside the canvas and the scroll views around it. Covered: it shows, but no point of it
// reaches it through what lies above.
TouchReach touchReach(const std::vector<DrawItem>& items, const Element& target, Vec2 canvas);

// Where a finger can touch `element` as drawn: its hit area in interface units, cut by the
// scroll views around it (not by the canvas, so that what lies beyond it shows). False when
// it is not drawn, or its scroll views show none of it.
bool visibleHitArea(const std::vector<DrawItem>& items, const Element& element, Rect& out);

// Identifies a loaded screen; a new load of the same number is a different screen.
struct ScreenIdentity {
  const Screen* screen = nullptr;
  std::uint32_t owner = 0;
  static ScreenIdentity of(const Screen* screen) {
    return {screen, screen != nullptr ? screen->timerOwner() : 0};
  }
  friend bool operator==(const ScreenIdentity&, const ScreenIdentity&) = default;
};

// How far a scroll view can scroll: the content's height beyond the view's own.
float maxScroll(const ScrollView& view);

}  // namespace coinrig::runtime
