/*
 * Fits a canvas, centred and undistorted, into a pixel area.
 */
#include "coinrig/runtime/Viewport.h"

#include <algorithm>

namespace coinrig::runtime {

Viewport Viewport::letterbox(int pixelWidth, int pixelHeight, Vec2 canvas) {
  Viewport v;
  // Clamped so a zero size can't zero the scale.
  v.pixelWidth = std::max(pixelWidth, 1);
  v.pixelHeight = std::max(pixelHeight, 1);
  v.canvas = canvas;
  // The smaller ratio fits both axes: 200x100 pixels and a 100x100 canvas give scale 1, offsetX
  // 50.
  v.scale = std::min(static_cast<float>(v.pixelWidth) / canvas.x,
                     static_cast<float>(v.pixelHeight) / canvas.y);
  v.offsetX = (static_cast<float>(v.pixelWidth) - canvas.x * v.scale) / 2;
  v.offsetY = (static_cast<float>(v.pixelHeight) - canvas.y * v.scale) / 2;
  return v;
}

}  // namespace coinrig::runtime
