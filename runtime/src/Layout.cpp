#include "coinrig/runtime/Layout.h"

#include <unordered_map>

#include "coinrig/runtime/Element.h"

namespace coinrig::runtime {

namespace {

// How far each edge of a frame has moved from where the screen data put it, in the space
// its children are placed in.
struct Frame {
  float left = 0, right = 0, bottom = 0, top = 0;
};

float along(float from, float to, float fraction) { return from + (to - from) * fraction; }

}  // namespace

void applyLayout(std::vector<LayoutRule>& rules, Element& root, const ScreenShape& shape) {
  const Vec2 reference = shape.reference();
  const Vec2 grown{shape.canvas.x - reference.x, shape.canvas.y - reference.y};
  const Frame safe{shape.safe.left, grown.x - shape.safe.right, shape.safe.bottom, grown.y - shape.safe.top};
  // The frame each laid-out element gives its children.
  std::unordered_map<const Element*, Frame> frames;
  frames.reserve(rules.size());
  auto frameOf = [&](const Element* parent, bool bleed) {
    Frame frame = safe;
    // An element without a rule of its own passes its parent's frame on.
    for (const Element* e = parent; e != nullptr && e != &root; e = e->parent()) {
      const auto found = frames.find(e);
      if (found == frames.end()) continue;
      frame = found->second;
      break;
    }
    if (bleed) {
      // Out to the edges again, under the insets that frame keeps clear.
      frame.left -= shape.safe.left;
      frame.right += shape.safe.right;
      frame.bottom -= shape.safe.bottom;
      frame.top += shape.safe.top;
    }
    return frame;
  };
  for (LayoutRule& rule : rules) {
    Element& element = *rule.element;
    const Placement& p = rule.placementFor(shape);
    const Frame frame = frameOf(element.parent(), p.bleed);
    Vec2 move{0, 0};
    if (!std::isnan(p.anchor.x)) move.x = along(frame.left, frame.right, p.anchor.x);
    if (!std::isnan(p.anchor.y)) move.y = along(frame.bottom, frame.top, p.anchor.y);
    const Vec2 growth{p.stretch.x * (frame.right - frame.left), p.stretch.y * (frame.top - frame.bottom)};
    element.setLocalPosition({p.position.x + move.x, p.position.y + move.y, p.position.z});
    element.setSize({p.size.x + growth.x, p.size.y + growth.y});
    element.setPivot(p.pivot);
    element.setLocalScale(p.scale);
    if (p.stretch.x != 0 || p.stretch.y != 0 || p.bleed) {
      // Its own rectangle, grown about the pivot, is its children's frame.
      Frame own{-p.pivot.x * growth.x, (1 - p.pivot.x) * growth.x, -p.pivot.y * growth.y, (1 - p.pivot.y) * growth.y};
      if (p.bleed) {
        own.left += shape.safe.left;
        own.right -= shape.safe.right;
        own.bottom += shape.safe.bottom;
        own.top -= shape.safe.top;
      }
      frames[&element] = own;
    } else {
      // Children see the frame it stands in, from where it now stands.
      frames[&element] = {frame.left - move.x, frame.right - move.x, frame.bottom - move.y, frame.top - move.y};
    }
  }
}

}  // namespace coinrig::runtime
