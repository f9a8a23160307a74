#pragma once

#include "coinrig/runtime/Geometry.h"

namespace coinrig::runtime {

// The portrait canvas every screen is authored for, in interface units.
inline constexpr Vec2 kCanvasSize{1080, 1920};

// The areas a device's notch, rounded corners or home bar keep for themselves, from each edge.
struct Insets {
  float left = 0, right = 0, bottom = 0, top = 0;
  friend bool operator==(const Insets&, const Insets&) = default;
};

// The visible area in interface units: the reference canvas (1080 x 1920 upright, 1920 x
// 1080 on its side) widened or heightened to the device's shape, from 9:16 to 9:21 (and
// 16:9 to 21:9) without bars; beyond that the longer side stops and bars take the rest.
struct ScreenShape {
  Vec2 canvas = kCanvasSize;
  Insets safe;  // interface units

  bool landscape() const { return canvas.x > canvas.y; }
  // The canvas the screen data is authored for in this orientation.
  Vec2 reference() const { return landscape() ? Vec2{kCanvasSize.y, kCanvasSize.x} : kCanvasSize; }
  // The shape of a window or a page of `width` x `height` pixels (any unit: CSS pixels,
  // device pixels), with its safe-area insets in the same unit.
  static ScreenShape ofPixels(float width, float height, Insets insets = {});
  friend bool operator==(const ScreenShape&, const ScreenShape&) = default;
};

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
