#pragma once

#include <algorithm>

#include "coinrig/runtime/Element.h"
#include "coinrig/runtime/Math.h"

namespace coinrig::runtime {

// A 2-D affine map: x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // This map after `inner`: (*this)(inner(p)).
  Affine operator*(const Affine& inner) const;
  // The inverse map; a degenerate map (zero scale) inverts to one that sends everything
  // far away, so nothing hits it.
  Affine inverse() const;
  float determinant() const { return a * d - b * c; }

  static Affine translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
  static Affine rotateScale(float degrees, float sx, float sy);
};

// An axis-aligned rectangle in interface units.
struct Rect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  bool contains(Vec2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  Rect intersect(const Rect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
  Vec2 centre() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The element's own placement in its parent: position, then rotation, then scale.
Affine localTransform(const Element& element);
// Local space to interface space through every parent (scroll offsets not included).
Affine worldTransform(const Element& element);
// The element's rectangle in its own space, from its size and pivot.
Rect localRect(const Element& element);
// Where a finger hits the element, in its own space: its rectangle and its hit padding.
Rect hitRect(const Element& element);
// The axis-aligned box around the local rectangle `r` mapped by `m`.
Rect boundsOf(const Affine& m, const Rect& r);

}  // namespace coinrig::runtime
