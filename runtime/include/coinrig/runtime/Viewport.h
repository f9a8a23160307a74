#pragma once

#include "coinrig/runtime/Geometry.h"

namespace coinrig::runtime {

// The portrait canvas every screen is authored for, in interface units.
inline constexpr Vec2 kCanvasSize{1080, 1920};

// Where the canvas sits in a window of pixels: scaled to fit, centred, with bars on the two
// sides that are too long. Interface space has y up; pixels have y down.
struct Viewport {
  int pixelWidth = 0;
  int pixelHeight = 0;
  float scale = 1;  // pixels per interface unit
  float offsetX = 0;
  float offsetY = 0;
  Vec2 canvas = kCanvasSize;

  static Viewport letterbox(int pixelWidth, int pixelHeight, Vec2 canvas = kCanvasSize);

  Vec2 toPixels(Vec2 interfacePoint) const {
    return {offsetX + interfacePoint.x * scale, offsetY + (canvas.y - interfacePoint.y) * scale};
  }
  Vec2 toInterface(Vec2 pixel) const {
    return {(pixel.x - offsetX) / scale, canvas.y - (pixel.y - offsetY) / scale};
  }
};

}  // namespace coinrig::runtime
