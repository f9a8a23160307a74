#pragma once

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "coinrig/runtime/Math.h"
#include "coinrig/runtime/Viewport.h"

namespace coinrig::runtime {

class Element;

// How an element follows the shape of the visible area, as the screen data says. Screens are
// authored for a reference canvas (1080 x 1920 upright, 1920 x 1080 on its side); a rule
// moves and grows its element by as much as the area differs from it:
// - `anchor` (fractions of the parent's frame, 0 = left or bottom, 1 = right or top, NaN =
//   stays): the element's position moves with that point of the frame;
// - `stretch` (fractions): its size grows by that share of the frame's growth, about its
//   pivot;
// - `bleed`: it covers the insets too (a background), while its children keep inside them.
// A parent's frame is its own rectangle when it stretches or bleeds; otherwise its children
// see the frame it stands in. The top level's frame is the safe area.
struct Placement {
  static constexpr float kStays = std::numeric_limits<float>::quiet_NaN();

  Vec3 position;
  Vec2 size;
  Vec2 pivot{0.5f, 0.5f};
  Vec3 scale{1, 1, 1};
  Vec2 anchor{kStays, kStays};
  Vec2 stretch{0, 0};
  bool bleed = false;
};

struct LayoutRule {
  Element* element = nullptr;
  Placement upright;
  std::optional<Placement> sideways;  // the landscape layout's own placement, when it has one
  const Placement& placementFor(const ScreenShape& shape) const {
    return shape.landscape() && sideways ? *sideways : upright;
  }
};

// Places every ruled element for `shape`. `rules` are in tree order (parents first).
void applyLayout(std::vector<LayoutRule>& rules, Element& root, const ScreenShape& shape);

}  // namespace coinrig::runtime
