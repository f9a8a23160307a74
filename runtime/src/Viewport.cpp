/*
 * Fits a canvas into a window in two ways: letterbox centres a given canvas between bars, while
 * ofPixels shapes the canvas to the window and converts its insets to canvas units.
 */
#include "coinrig/runtime/Viewport.h"

#include <algorithm>
#include <cmath>

namespace coinrig::runtime {

Viewport Viewport::letterbox(int pixelWidth, int pixelHeight, Vec2 canvas) {
  Viewport v;
  v.pixelWidth = std::max(pixelWidth, 1);
  v.pixelHeight = std::max(pixelHeight, 1);
  v.canvas = canvas;
  v.scale = std::min(static_cast<float>(v.pixelWidth) / canvas.x,
                     static_cast<float>(v.pixelHeight) / canvas.y);
  v.offsetX = (static_cast<float>(v.pixelWidth) - canvas.x * v.scale) / 2;
  v.offsetY = (static_cast<float>(v.pixelHeight) - canvas.y * v.scale) / 2;
  return v;
}

}  // namespace coinrig::runtime

namespace coinrig::runtime {

ScreenShape ScreenShape::ofPixels(float width, float height, Insets insets) {
  constexpr float kLongest = 21.0f / 9.0f;
  ScreenShape shape;
  // Written as negated comparisons so that NaN is caught as well; the default shape is returned.
  if (!(width >= 1) || !(height >= 1) || !std::isfinite(width) || !std::isfinite(height)) return shape;
  const bool sideways = width > height;
  const Vec2 reference = sideways ? Vec2{kCanvasSize.y, kCanvasSize.x} : kCanvasSize;
  const float scale = std::min(width / reference.x, height / reference.y);
  // With a 100x200 reference, a 300x900 window gives scale 3 and canvas 100x300. The cap below
  // cuts the height to 233.3, which leaves bars of 100 pixels.
  Vec2 canvas{width / scale, height / scale};
  if (sideways) canvas.x = std::min(canvas.x, canvas.y * kLongest);
  else canvas.y = std::min(canvas.y, canvas.x * kLongest);
  shape.canvas = canvas;
  // Insets count from the window's edges; the bars, where there are any, take their share.
  const float barX = (width - canvas.x * scale) / 2;
  const float barY = (height - canvas.y * scale) / 2;
  // At scale 2, an inset of 50 pixels over a bar of 30 leaves 10 canvas units.
  auto inside = [scale](float inset, float bar) {
    return std::isfinite(inset) ? std::max(0.0f, inset - bar) / scale : 0.0f;
  };
  shape.safe = {inside(insets.left, barX), inside(insets.right, barX), inside(insets.bottom, barY),
                inside(insets.top, barY)};
  return shape;
}

}  // namespace coinrig::runtime
