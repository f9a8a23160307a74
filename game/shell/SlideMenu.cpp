#include "shell/SlideMenu.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "coinrig/runtime/Runtime.h"
#include "coinrig/runtime/Screen.h"

namespace coinrig::game {

namespace {

// Bit for bit, so that -0 and 0 (which place the same but print apart) count as different.
std::uint32_t bits(float f) {
  std::uint32_t b = 0;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

bool same(float a, float b) { return bits(a) == bits(b); }

bool same(const runtime::Vec3& a, const runtime::Vec3& b) { return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z); }

}  // namespace

bool SlideMenu::Placement::samePlace(const runtime::Element& e) const {
  return same(position, e.localPosition()) && same(scale, e.localScale()) && same(rotation, e.rotation());
}

void SlideMenu::activate() {
  placement_ = &element();
  startPos = placement_->position();
  closedLocal_ = placement_->localPosition();
  if (endingObject != nullptr) endPos = endingObject->position();
  // The menus on screen now, this one always among them: a downward drag closes them all.
  for (SlideMenu* menu : screen().componentsOf<SlideMenu>()) {
    if (menu == this || menu->element().shown()) slideMenu.push_back(menu);
  }
  std::size_t depth = 0;
  for (const runtime::Element* e = placement_; e != nullptr; e = e->parent()) ++depth;
  restChain_.reserve(depth);
  listenFixedStep();
}

bool SlideMenu::atRest() {
  if (!resting_ || restOpen_ != open) return false;
  std::size_t i = 0;
  for (const runtime::Element* e = placement_; e != nullptr; e = e->parent(), ++i) {
    if (i == restChain_.size()) return false;
    Placement& kept = restChain_[i];
    if (kept.element != e) return false;
    if (kept.placements == e->placements()) continue;
    // Placed again, perhaps where it was.
    if (!kept.samePlace(*e)) return false;
    kept.placements = e->placements();
  }
  return i == restChain_.size();
}

void SlideMenu::noteRest() {
  restChain_.clear();
  for (const runtime::Element* e = placement_; e != nullptr; e = e->parent())
    restChain_.push_back({e, e->localPosition(), e->localScale(), e->rotation(), e->placements()});
  restOpen_ = open;
  resting_ = true;
}

void SlideMenu::fixedStep() {
  if (touching) return;
  if (!atRest() || !runtime().skipUnchanged()) {
    const runtime::Vec3 before = placement_->localPosition();
    // Reduced motion: the menu is where it goes at once, with no slide.
    const float easing = runtime().motion().reduced() ? 1.0f : kEasing;
    placement_->setPosition(runtime::lerp(placement_->position(), open ? endPos : startPos, easing));
    if (same(before, placement_->localPosition())) noteRest();
    else resting_ = false;
  }
  if (mainMenu && slideArrow != nullptr) slideArrow->setRotation(open ? 180.0f : 0.0f);
}

void SlideMenu::relaid() {
  // Where it rests closed for the new shape: where the layout put it, or where it was
  // authored when the layout moves only what is around it. Both ends are found with the menu
  // there, so an end that moves with the menu counts from its closed place.
  const auto& rules = screen().layoutRules();
  if (std::any_of(rules.begin(), rules.end(), [&](const runtime::LayoutRule& r) { return r.element == placement_; }))
    closedLocal_ = placement_->localPosition();
  placement_->setLocalPosition(closedLocal_);
  startPos = placement_->position();
  if (endingObject != nullptr) endPos = endingObject->position();
  touching = false;
  placement_->setPosition(open ? endPos : startPos);
  resting_ = false;
}

void SlideMenu::dragBegin(runtime::Vec2) {
  if (!draggable) return;
  touching = true;
  dragPos = placement_->position();
}

void SlideMenu::dragMove(runtime::Vec2 pointer) {
  if (!draggable) return;
  // Only between the closed and the open height, and only up and down.
  if (startPos.y < pointer.y && pointer.y < endPos.y) placement_->setPosition({startPos.x, pointer.y, 0});
}

void SlideMenu::dragEnd(runtime::Vec2) {
  if (!draggable) return;
  const float endedAt = placement_->position().y;
  // Ending at the height where the drag began leaves `open` as it was.
  if (endedAt > dragPos.y) {
    open = true;
  } else if (endedAt < dragPos.y) {
    open = false;
    for (SlideMenu* menu : slideMenu) menu->open = false;
  }
  touching = false;
}

}  // namespace coinrig::game
