#include "thermal/WindowGraph.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "coinrig/runtime/Runtime.h"
#include "coinrig/runtime/Screen.h"

namespace coinrig::game {

namespace {

constexpr float kDegreesPerRadian = 57.29578f;
constexpr runtime::Color kTransparent{0, 0, 0, 0};

bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

bool sameBits(runtime::Vec2 a, runtime::Vec2 b) { return sameBits(a.x, b.x) && sameBits(a.y, b.y); }

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](float x, float y) { return sameBits(x, y); });
}

runtime::Vec2 halfSize(const runtime::Element* container) {
  if (container == nullptr) return {};
  return {container->size().x * 0.5f, container->size().y * 0.5f};
}

}  // namespace

runtime::Json inspectValue(const GraphPool& pool) {
  runtime::Json out = runtime::Json::array();
  for (const runtime::Element* element : pool.elements) {
    if (element == nullptr) {
      out.push_back(nullptr);
      continue;
    }
    runtime::Json entry = runtime::inspectValue(element);
    if (entry.is_null()) {
      out.push_back(std::move(entry));
      continue;
    }
    if (element->parent() != nullptr) {
      const runtime::Vec2 half = halfSize(element->parent());
      const runtime::Vec3 local = element->localPosition();
      entry["anchoredPosition"] = runtime::inspectValue(runtime::Vec2{local.x + half.x, local.y + half.y});
    } else {
      // Not placed yet: outside the tree, so not drawn.
      entry["shown"] = false;
      entry["anchoredPosition"] = nullptr;
    }
    entry["size"] = runtime::inspectValue(element->size());
    entry["rotation"] = runtime::inspectValue(element->rotation());
    out.push_back(std::move(entry));
  }
  return out;
}

void WindowGraph::activate() {
  runtime::Screen& s = screen();
  for (std::size_t i = 0; i < GraphPool::kSize; ++i) {
    runtime::Element& point = s.createElement("circle", nullptr);
    point.addImage();
    points.elements[i] = &point;
    runtime::Element& segment = s.createElement("dotConnection", nullptr);
    segment.addImage();
    dotConnection.elements[i] = &segment;
  }
  ShowGraph(valueList);
}

void WindowGraph::UpdateList(float value) {
  // Shift in place: the list keeps its length and its storage.
  std::rotate(valueList.begin(), valueList.begin() + 1, valueList.end());
  valueList.back() = value;
  // Reduced motion: the list moves on, the drawing at most once a second.
  const runtime::Ticks now = runtime().loop().now();
  if (!runtime().motion().mayRedraw(now, redrawnAt_)) return;
  redrawnAt_ = now;
  ShowGraph(valueList);
}

void WindowGraph::ShowGraph(const std::vector<float>& values) {
  // Fed before activation: the list has moved on, the first redraw after it shows it.
  if (points.elements[0] == nullptr || graphContainer == nullptr) return;
  // The same values in the same container draw the same (a usage held at its ceiling): only
  // this graph moves its points and segments.
  const runtime::Vec2 container = graphContainer->size();
  if (drawnSet_ && runtime().skipUnchanged() && sameBits(container, drawnContainer_) && sameBits(values, drawn_)) return;
  drawn_ = values;
  drawnContainer_ = container;
  drawnSet_ = true;
  const float height = graphContainer->size().y;
  const std::size_t count = std::min(values.size(), GraphPool::kSize);
  // Once drawn, every point and segment is in the container with its picture, colour and
  // (for a point) size, as only this graph touches them: a redraw in the same container only
  // moves them, and sizes and turns the segments.
  const std::size_t drawnInFull = runtime().skipUnchanged() ? drawnInFull_ : 0;
  runtime::Vec2 previous;
  for (std::size_t i = 0; i < count; ++i) {
    const runtime::Vec2 position{static_cast<float>(i) * kStep, height * (values[i] / 100.0f)};
    if (i < drawnInFull) {
      moveTo(*points.elements[i], position);
      if (i > 0) {
        runtime::Element& segment = *dotConnection.elements[i];
        const Span span = spanFor(position.x - previous.x, position.y - previous.y, i);
        segment.setSize({span.length, kLineWidth});
        moveTo(segment, {previous.x + span.halfX, previous.y + span.halfY});
        segment.setRotation(span.rotation);
      }
    } else {
      runtime::Element* point = CreateCircle(position, static_cast<int>(i));
      point->image()->setColor(kTransparent);
      if (i > 0) CreateDotConnection(previous, position, static_cast<int>(i));
    }
    previous = position;
  }
  drawnInFull_ = std::max(drawnInFull_, count);
}

void WindowGraph::place(runtime::Element& element, runtime::Vec2 anchoredPosition) const {
  element.setParent(graphContainer);
  moveTo(element, anchoredPosition);
}

void WindowGraph::moveTo(runtime::Element& element, runtime::Vec2 anchoredPosition) const {
  const runtime::Vec2 half = halfSize(graphContainer);
  element.setLocalPosition({anchoredPosition.x - half.x, anchoredPosition.y - half.y, 0});
}

runtime::Element* WindowGraph::CreateCircle(runtime::Vec2 anchoredPosition, int i) {
  runtime::Element& point = *points.elements[static_cast<std::size_t>(i)];
  place(point, anchoredPosition);
  point.image()->setPicture(circleSprite);
  point.setSize({kPointSize, kPointSize});
  return &point;
}

void WindowGraph::CreateDotConnection(runtime::Vec2 dotPositionA, runtime::Vec2 dotPositionB, int i) {
  runtime::Element& segment = *dotConnection.elements[static_cast<std::size_t>(i)];
  segment.image()->setColor(kLineColor);
  const Span span = spanFor(dotPositionB.x - dotPositionA.x, dotPositionB.y - dotPositionA.y, static_cast<std::size_t>(i));
  segment.setSize({span.length, kLineWidth});
  // The midpoint: the segment turns about its centre.
  place(segment, {dotPositionA.x + span.halfX, dotPositionA.y + span.halfY});
  segment.setRotation(span.rotation);
}

WindowGraph::Span WindowGraph::spanFor(float dx, float dy, std::size_t i) {
  // The same rise gives the same length and turn; after a shift each segment spans the rise
  // its right neighbour spanned before, so that one is looked at first. Whichever is found is
  // kept as this segment's: the segments are drawn left to right, so the right neighbour's
  // is still the one it last drew.
  if (runtime().skipUnchanged()) {
    const auto known = [&](const Span& s) { return s.set && sameBits(s.dx, dx) && sameBits(s.dy, dy); };
    if (i + 1 < spans_.size() && known(spans_[i + 1])) return spans_[i] = spans_[i + 1];
    for (const Span& s : spans_)
      if (known(s)) return i < spans_.size() ? spans_[i] = s : s;
  }
  Span span{dx, dy};
  span.length = std::sqrt(dx * dx + dy * dy);
  // Two equal points have no direction: the segment has no length and no turn.
  const runtime::Vec2 direction = span.length > 0 ? runtime::Vec2{dx / span.length, dy / span.length} : runtime::Vec2{};
  span.halfX = direction.x * span.length * 0.5f;
  span.halfY = direction.y * span.length * 0.5f;
  span.rotation = std::atan2(direction.y, direction.x) * kDegreesPerRadian;
  span.set = true;
  if (i < spans_.size()) spans_[i] = span;
  return span;
}

}  // namespace coinrig::game
