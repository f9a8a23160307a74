/*
 * Turns an element's position, rotation, scale, size and pivot into affine maps and rectangles. An
 * element's own space has its pivot at the origin; localTransform maps that space into the
 * parent's, and worldTransform chains the maps up to the root. localRect and hitRect stay in the
 * element's own space until boundsOf maps them into another.
 */
#include "coinrig/runtime/Geometry.h"

#include <cmath>
#include <numbers>

namespace coinrig::runtime {

// Applies `in` first, then this map, so a parent's transform stands on the left of its child's.
Affine Affine::operator*(const Affine& in) const {
  return {a * in.a + c * in.b,        b * in.a + d * in.b,        a * in.c + c * in.d,
          b * in.c + d * in.d,        a * in.tx + c * in.ty + tx, b * in.tx + d * in.ty + ty};
}

Affine Affine::inverse() const {
  const float det = determinant();
  if (det == 0 || !std::isfinite(det)) return {0, 0, 0, 0, 1e30f, 1e30f};
  const float ia = d / det;
  const float ib = -b / det;
  const float ic = -c / det;
  const float id = a / det;
  return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Affine Affine::rotateScale(float degrees, float sx, float sy) {
  float cs = 1;
  float sn = 0;
  if (degrees != 0) {
    const double radians = degrees * std::numbers::pi / 180.0;
    cs = static_cast<float>(std::cos(radians));
    sn = static_cast<float>(std::sin(radians));
  }
  return {cs * sx, sn * sx, -sn * sy, cs * sy, 0, 0};
}

Affine localTransform(const Element& element) {
  const Vec3 p = element.localPosition();
  const Vec3 s = element.localScale();
  Affine m = Affine::rotateScale(element.rotation(), s.x, s.y);
  m.tx = p.x;
  m.ty = p.y;
  return m;
}

Affine worldTransform(const Element& element) {
  const Affine local = localTransform(element);
  return element.parent() != nullptr ? worldTransform(*element.parent()) * local : local;
}

// A size of 100 by 40 with pivot (0.5, 0) gives x from -50 to 50 and y from 0 to 40.
Rect localRect(const Element& element) {
  const Vec2 size = element.size();
  const Vec2 pivot = element.pivot();
  const float x0 = -pivot.x * size.x;
  const float y0 = -pivot.y * size.y;
  return {x0, y0, x0 + size.x, y0 + size.y};
}

Rect hitRect(const Element& element) {
  const Rect r = localRect(element);
  const Vec2 pad = element.hitPadding();
  return {r.x0 - pad.x, r.y0 - pad.y, r.x1 + pad.x, r.y1 + pad.y};
}

Rect boundsOf(const Affine& m, const Rect& r) {
  const Vec2 corners[4] = {m.apply({r.x0, r.y0}), m.apply({r.x1, r.y0}), m.apply({r.x0, r.y1}),
                           m.apply({r.x1, r.y1})};
  Rect out{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const Vec2& p : corners) {
    out.x0 = std::min(out.x0, p.x);
    out.y0 = std::min(out.y0, p.y);
    out.x1 = std::max(out.x1, p.x);
    out.y1 = std::max(out.y1, p.y);
  }
  return out;
}

}  // namespace coinrig::runtime
