/*
 * Follows one pointer gesture through its states: press picks the targets and enters Pressed, a
 * move of at least kDragThreshold changes that to Dragging or Scrolling, and release taps or ends
 * the drag before cancel returns to Idle. The wheel scrolls directly and touches no gesture state.
 */
#include "coinrig/runtime/PointerInput.h"

#include <algorithm>
#include <cmath>

namespace coinrig::runtime {

namespace {

float worldScaleY(const Element& element) {
  const float s = element.worldScale().y;
  // move() divides by this, so zero becomes 1; the absolute value keeps a flipped element
  // scrolling the same way.
  return s == 0 ? 1.0f : std::abs(s);
}

}  // namespace

void scrollBy(ScrollView& view, float delta) {
  view.offset = std::clamp(view.offset + delta, 0.0f, maxScroll(view));
}

void PointerInput::press(const std::vector<DrawItem>& items, Vec2 point) {
  cancel();
  Element* hit = hitTest(items, point);
  // The nearest fitting ancestor wins for each role, and the two may differ: a button in a list
  // can be tapped, or dragged to scroll the list.
  for (Element* e = hit; e != nullptr; e = e->parent()) {
    if (tapTarget_ == nullptr && e->tappable()) tapTarget_ = e;
    if (dragTarget_ == nullptr && (!e->dragHandlers().empty() || e->scrollView() != nullptr))
      dragTarget_ = e;
  }
  state_ = State::Pressed;
  pressAt_ = point;
  last_ = point;
}

void PointerInput::beginDrag(Vec2 point) {
  if (dragTarget_ == nullptr || !dragTarget_->shown()) {
    state_ = State::Dragging;  // nothing takes it, but it is no longer a tap
    dragTarget_ = nullptr;
    return;
  }
  if (!dragTarget_->dragHandlers().empty()) {
    state_ = State::Dragging;
    const auto handlers = dragTarget_->dragHandlers();  // a handler may change the list
    for (auto* h : handlers) h->dragBegin(point);
  } else {
    state_ = State::Scrolling;
  }
}

void PointerInput::move(Vec2 point) {
  if (state_ == State::Idle) return;
  if (state_ == State::Pressed) {
    // Returning here leaves last_ at the press point, so the first scroll step covers the whole
    // distance moved so far.
    if (std::hypot(point.x - pressAt_.x, point.y - pressAt_.y) < kDragThreshold) return;
    beginDrag(point);
  }
  if (state_ == State::Dragging && dragTarget_ != nullptr) {
    const auto handlers = dragTarget_->dragHandlers();
    for (auto* h : handlers) h->dragMove(point);
  } else if (state_ == State::Scrolling && dragTarget_ != nullptr) {
    // Finger up, list up: the offset grows as the content moves up.
    scrollBy(*dragTarget_->scrollView(), (point.y - last_.y) / worldScaleY(*dragTarget_));
  }
  last_ = point;
}

void PointerInput::release(Screen& screen, Vec2 point) {
  if (state_ == State::Pressed) {
    if (tapTarget_ != nullptr) screen.tap(*tapTarget_);
  } else if (state_ == State::Dragging && dragTarget_ != nullptr) {
    move(point);
    const auto handlers = dragTarget_->dragHandlers();
    for (auto* h : handlers) h->dragEnd(point);
  } else if (state_ == State::Scrolling) {
    move(point);
  }
  cancel();
}

void PointerInput::wheel(const std::vector<DrawItem>& items, Vec2 point, float steps) {
  for (Element* e = hitTest(items, point); e != nullptr; e = e->parent()) {
    if (ScrollView* view = e->scrollView()) {
      // Positive steps lower the offset, and scrollBy stops it at 0.
      scrollBy(*view, -steps * kWheelStep);
      return;
    }
  }
}

void PointerInput::cancel() {
  state_ = State::Idle;
  tapTarget_ = nullptr;
  dragTarget_ = nullptr;
}

}  // namespace coinrig::runtime
