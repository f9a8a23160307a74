/*
 * Flattens the element tree into a draw list and answers pointer questions from it. The walk lists
 * a parent before its children and siblings in order, so later items lie on top and hitTest
 * searches from the end. Each item carries its world transform and the clip of the scroll views
 * around it. The list holds pointers and transforms from the moment of the walk, so it has to be
 * walked again once the tree changes.
 */
#include "coinrig/runtime/Scene.h"

#include <algorithm>

namespace coinrig::runtime {

// The returned list belongs to the walker and is overwritten by the next walk.
const std::vector<DrawItem>& SceneWalk::walk(Element& root) {
  items_.clear();
  scrolls_.clear();
  if (root.shown()) visit(root, Affine{}, Rect{}, false);
  return items_;
}

void SceneWalk::visit(Element& element, const Affine& parentWorld, const Rect& clip,
                      bool clipped) {
  Affine world = parentWorld * localTransform(element);
  // A view's content may lie deeper than its direct children, so the enclosing views are all
  // checked. The offset is applied in the parent's space, outside the element's own scale and
  // rotation.
  for (const ScrollView* view : scrolls_) {
    if (view->content() == &element) {
      world = parentWorld * Affine::translate(0, view->offset) * localTransform(element);
      break;
    }
  }
  // Pushed before the clip narrows: a scroll view's rectangle clips its descendants, not itself.
  items_.push_back({&element, world, clip, clipped});

  Rect childClip = clip;
  bool childClipped = clipped;
  const ScrollView* view = element.scrollView();
  if (view != nullptr) {
    const Rect own = boundsOf(world, localRect(element));
    childClip = clipped ? clip.intersect(own) : own;
    childClipped = true;
    scrolls_.push_back(view);
  }
  for (Element* child : element.children()) {
    if (child->activeSelf() && !child->destroyed()) visit(*child, world, childClip, childClipped);
  }
  if (view != nullptr) scrolls_.pop_back();
}

bool catchesPointer(const Element& element) {
  if (element.tappable() || !element.dragHandlers().empty() || element.scrollView() != nullptr)
    return true;
  const Image* image = element.image();
  if (image == nullptr || !image->enabled()) return false;
  // A faint tint (a highlight, a heat glow) is seen through and clicked through.
  return !image->picture().empty() || image->color()[3] >= 0.5f;
}

Element* hitTest(const std::vector<DrawItem>& items, Vec2 point) {
  for (std::size_t k = items.size(); k-- > 0;) {  // topmost first
    const DrawItem& item = items[k];
    if (item.clipped && !item.clip.contains(point)) continue;
    Element& element = *item.element;
    if (!catchesPointer(element)) continue;
    // The point is taken into the element's own space, so a rotated element is hit by its true
    // shape, not its bounds.
    if (hitRect(element).contains(item.world.inverse().apply(point))) return &element;
  }
  return nullptr;
}

Element* tapTargetOf(Element* hit) {
  for (Element* e = hit; e != nullptr; e = e->parent()) {
    if (e->tappable()) return e;
  }
  return nullptr;
}

TouchReach touchReach(const std::vector<DrawItem>& items, const Element& target, Vec2 canvas) {
  TouchReach out;
  const auto drawn = std::find_if(items.begin(), items.end(),
                                  [&](const DrawItem& item) { return item.element == &target; });
  if (drawn == items.end()) return out;
  Rect visible = boundsOf(drawn->world, hitRect(target)).intersect({0, 0, canvas.x, canvas.y});
  if (drawn->clipped) visible = visible.intersect(drawn->clip);
  if (visible.empty()) return out;
  // The middle first, then a grid over what shows: enough to find an uncovered corner of
  // a row half under a panel, few enough for a QA command.
  constexpr int kGrid = 8;
  for (int i = -1; i < (kGrid + 1) * (kGrid + 1); ++i) {
    Vec2 p = visible.centre();
    if (i >= 0) {
      const int column = i % (kGrid + 1);
      const int row = i / (kGrid + 1);
      // Samples sit in the middle of the cells: over a width of 90, the nine columns fall at 5, 15
      // and so on to 85.
      p = {visible.x0 + visible.width() * (static_cast<float>(column) + 0.5f) / (kGrid + 1),
           visible.y0 + visible.height() * (static_cast<float>(row) + 0.5f) / (kGrid + 1)};
    }
    if (tapTargetOf(hitTest(items, p)) == &target) {
      out.kind = TouchReach::Kind::Touchable;
      out.point = p;
      return out;
    }
  }
  out.kind = TouchReach::Kind::Covered;
  out.cover = hitTest(items, visible.centre());
  return out;
}

bool visibleHitArea(const std::vector<DrawItem>& items, const Element& element, Rect& out) {
  for (const DrawItem& item : items) {
    if (item.element != &element) continue;
    out = boundsOf(item.world, hitRect(element));
    if (item.clipped) out = out.intersect(item.clip);
    // An element of no size still counts as visible when nothing clips it, though `out` may then
    // be empty.
    return !out.empty() || (element.size().x == 0 && element.size().y == 0 && !item.clipped);
  }
  return false;
}

float maxScroll(const ScrollView& view) {
  const Element* content = view.content();
  if (content == nullptr) return 0;
  // A content height of 800 at scale 0.5 in a view 300 high gives 100; content that fits gives 0.
  const float contentHeight = content->size().y * content->localScale().y;
  return std::max(0.0f, contentHeight - view.element().size().y);
}

}  // namespace coinrig::runtime
