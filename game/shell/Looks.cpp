/*
 * Keeps parts of the screen in step with state held elsewhere. TabSelect and ShowWith work out
 * their look afresh in gui(), once at activation and then on tree changes, and write only what
 * differs. KeepOnScreen instead acts during a drag, and the tutorial overlay after a tap.
 */
#include "shell/Looks.h"

#include <algorithm>
#include <cmath>

#include "coinrig/runtime/Runtime.h"
#include "coinrig/runtime/Screen.h"
#include "shell/Tutorial.h"

namespace coinrig::game {

void TutorialOverlay::close() {
  closed = true;
  for (runtime::Element* part : parts) part->setActive(false);
}

void TutorialOverlay::open() {
  closed = false;
  for (runtime::Element* part : parts) part->setActive(true);
}

void TutorialOverlay::afterTap() {
  if (tutorial->getClicks() >= lastStep) close();
}

void TabSelect::activate() {
  gui();
  // What it shows follows only the pages' visibility and the tabs' pictures.
  listenGuiOnTreeChange();
}

void TabSelect::gui() {
  // With five tabs and four pages the fifth tab keeps its picture.
  const std::size_t n = std::min(tabs.size(), pages.size());
  for (std::size_t k = 0; k < n; ++k) {
    runtime::Image* image = tabs[k]->image();
    if (image == nullptr) continue;
    const std::string& wanted = pages[k]->activeSelf() ? selectedPicture : picture;
    if (image->picture() != wanted) image->setPicture(wanted);
  }
}

void ShowWith::activate() {
  gui();
  // Whether the source is shown, and its picture, change only with the tree.
  listenGuiOnTreeChange();
}

void ShowWith::gui() {
  const bool shown = source->shown() && (!withPicture || (source->image() != nullptr && !source->image()->picture().empty()));
  for (runtime::Element* target : targets)
    if (target->activeSelf() != shown) target->setActive(shown);
}

void KeepOnScreen::dragBegin(runtime::Vec2) {}

// Corrects the position the element has at this moment; the pointer is not used.
void KeepOnScreen::dragMove(runtime::Vec2) { keepInside(); }

void KeepOnScreen::dragEnd(runtime::Vec2) { keepInside(); }

void KeepOnScreen::keepInside() {
  runtime::Element& self = element();
  const runtime::Vec3 at = self.position();
  const runtime::Vec3 scale = self.worldScale();
  const float w = self.size().x * std::abs(scale.x);
  const float h = self.size().y * std::abs(scale.y);
  // Where the rectangle's lower left corner may go; centred when it is bigger than the canvas.
  auto place = [](float corner, float extent, float room) {
    // Needed before the clamp, whose upper limit would fall below zero. An extent of 120 in 100
    // starts at -10.
    if (extent >= room) return (room - extent) / 2;
    return std::clamp(corner, 0.0f, room - extent);
  };
  const float x0 = at.x - self.pivot().x * w;
  const float y0 = at.y - self.pivot().y * h;
  const runtime::Vec2 room = canvas.x > 0 && canvas.y > 0 ? runtime::Vec2{canvas.x, canvas.y} : runtime().shape().canvas;
  const float nx = place(x0, w, room.x);
  const float ny = place(y0, h, room.y);
  // Moves by the correction because the position is the pivot's: centred, 300 wide at 1000 on a
  // 1000 canvas, the corner goes from 850 to 700 and the position to 850.
  if (nx != x0 || ny != y0) self.setPosition({at.x + (nx - x0), at.y + (ny - y0), at.z});
}

}  // namespace coinrig::game
