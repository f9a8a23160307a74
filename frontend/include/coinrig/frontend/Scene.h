#pragma once

#include <vector>

#include "coinrig/frontend/Geometry.h"
#include "coinrig/runtime/Element.h"

namespace coinrig::frontend {

// One shown element in draw order, with where it lands in interface space.
struct DrawItem {
  runtime::Element* element = nullptr;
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
  const std::vector<DrawItem>& walk(runtime::Element& root);
  const std::vector<DrawItem>& items() const { return items_; }
  void clear() { items_.clear(); }

 private:
  void visit(runtime::Element& element, const Affine& parentWorld, const Rect& clip,
             bool clipped);

  std::vector<DrawItem> items_;
  std::vector<const runtime::ScrollView*> scrolls_;
};

// Whether an element stops the pointer: bound to a tap, taking drags, a scroll view, or a
// shown image with a picture or a colour at least half opaque. Labels and faint colour
// boxes (highlights over what they point at) let the pointer through.
bool catchesPointer(const runtime::Element& element);

// The topmost element under `point` that catches the pointer, or null.
runtime::Element* hitTest(const std::vector<DrawItem>& items, Vec2 point);

// How far a scroll view can scroll: the content's height beyond the view's own.
float maxScroll(const runtime::ScrollView& view);

}  // namespace coinrig::frontend
