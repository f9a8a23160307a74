/*
 * Keeps the tree of elements, their transforms and the parts attached to them. Parts live in
 * containers of the screen, while elements hold plain pointers to them and to each other. Changes
 * of parent, activity or picture are reported to the screen as tree changes, and new label text as
 * a text change. World positions are worked out through the parents on each call, so a moved
 * parent needs no update of its children.
 */
#include "coinrig/runtime/Element.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "coinrig/runtime/Resources.h"
#include "coinrig/runtime/Runtime.h"
#include "coinrig/runtime/Screen.h"

namespace coinrig::runtime {

// The revision moves only on a real change; ShownValue compares it to notice that something else
// wrote to the label.
void Label::setText(std::string_view text) {
  if (text == text_) return;
  text_.assign(text);
  ++revision_;
  element().screen().noteTextChange();
}

void Label::setFontSize(float size) {
  if (size == fontSize_) return;
  fontSize_ = size;
  ++revision_;
}

void Label::setColor(Color color) {
  if (color == color_) return;
  color_ = color;
  ++revision_;
}

void Image::setPicture(std::string_view path) {
  // The same picture again (the affordability pass sets every button's five times a second)
  // was checked when it was set.
  if (!picture_.empty() && picture_ == path) return;
  // Without resources each path counts as unknown, and an unknown path clears the picture shown
  // before.
  const bool known = resources_ != nullptr && resources_->hasPicture(path);
  if (!known && picture_.empty()) return;  // stays empty
  if (known) {
    picture_.assign(path);
  } else {
    picture_.clear();
  }
  element().screen().noteTreeChange();
}

void Animation::setInteger(std::string_view name, int value) {
  if (name == "index") index_ = value;
}

Element::Element(Screen& screen, std::string name) : screen_(&screen), name_(std::move(name)) {}

// The local position stays as it is, so the element may move in the world. It becomes the new
// parent's last child.
void Element::setParent(Element* parent) {
  if (parent == parent_ || parent == this) return;
  for (Element* up = parent; up != nullptr; up = up->parent_) {
    if (up == this) return;  // would make a cycle
  }
  if (parent_ != nullptr) std::erase(parent_->children_, this);
  parent_ = parent;
  ++placed_;
  if (parent_ != nullptr) parent_->children_.push_back(this);
  screen_->noteTreeChange();
}

void Element::setActive(bool active) {
  if (active == active_) return;
  active_ = active;
  screen_->noteTreeChange();
}

bool Element::shown() const {
  if (destroyed_) return false;
  for (const Element* e = this; e != nullptr; e = e->parent_) {
    if (!e->active_) return false;
  }
  return true;
}

namespace {

// Counter-clockwise with y up: 90 degrees turn (1, 0) into (0, 1).
Vec3 rotateZ(Vec3 v, float degrees) {
  if (degrees == 0) return v;
  const double radians = degrees * std::numbers::pi / 180.0;
  const auto c = static_cast<float>(std::cos(radians));
  const auto s = static_cast<float>(std::sin(radians));
  return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

// An axis scaled to zero cannot be undone, so it gives 0 instead of infinity or NaN.
float safeDivide(float value, float by) { return by == 0 ? 0 : value / by; }

}  // namespace

// Scale, then rotation, then position: (10, 0) at scale 2, turned by 90 degrees and placed at
// (100, 50), lands at (100, 70).
Vec3 Element::toWorld(Vec3 local) const {
  const Vec3 scaled{local.x * localScale_.x, local.y * localScale_.y, local.z * localScale_.z};
  const Vec3 inParent = localPosition_ + rotateZ(scaled, rotation_);
  return parent_ != nullptr ? parent_->toWorld(inParent) : inParent;
}

// Undoes toWorld() in reverse order, with the outermost parent first.
Vec3 Element::toLocal(Vec3 world) const {
  const Vec3 inParent = parent_ != nullptr ? parent_->toLocal(world) : world;
  const Vec3 unrotated = rotateZ(inParent - localPosition_, -rotation_);
  return {safeDivide(unrotated.x, localScale_.x), safeDivide(unrotated.y, localScale_.y),
          safeDivide(unrotated.z, localScale_.z)};
}

Vec3 Element::position() const {
  // Goes through the parent only: an element's own scale and rotation do not move its origin.
  return parent_ != nullptr ? parent_->toWorld(localPosition_) : localPosition_;
}

void Element::setPosition(Vec3 world) {
  localPosition_ = parent_ != nullptr ? parent_->toLocal(world) : world;
  ++placed_;
}

float Element::worldRotation() const {
  return rotation_ + (parent_ != nullptr ? parent_->worldRotation() : 0.0f);
}

Vec3 Element::worldScale() const {
  if (parent_ == nullptr) return localScale_;
  const Vec3 up = parent_->worldScale();
  return {up.x * localScale_.x, up.y * localScale_.y, up.z * localScale_.z};
}

void Element::destroy() {
  if (destroyed_) return;
  // Walks a copy, because each child takes itself out of children_ through setParent(). The
  // element is only marked here, not freed.
  for (Element* child : std::vector<Element*>(children_)) child->destroy();
  setParent(nullptr);
  destroyed_ = true;
  screen_->noteTreeChange();
}

// Asking again returns the label already there, so callers need not check first.
Label& Element::addLabel() {
  if (!label_) {
    label_ = &screen_->labels_.emplace();
    label_->element_ = this;
  }
  return *label_;
}

Image& Element::addImage() {
  if (!image_) {
    image_ = &screen_->images_.emplace(&screen_->runtime().resources());
    image_->element_ = this;
  }
  return *image_;
}

Animation& Element::addAnimation() {
  if (!animation_) {
    animation_ = &screen_->animations_.emplace();
    animation_->element_ = this;
  }
  return *animation_;
}

SoundSource& Element::addSound() {
  if (!sound_) {
    sound_ = &screen_->sounds_.emplace();
    sound_->element_ = this;
  }
  return *sound_;
}

ScrollView& Element::addScrollView() {
  if (!scroll_) {
    scroll_ = &screen_->scrollViews_.emplace();
    scroll_->element_ = this;
  }
  return *scroll_;
}

}  // namespace coinrig::runtime
