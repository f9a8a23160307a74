/*
 * Flattens the element tree depth first into one list of draw items, parents before children, each
 * with its world transform and the clip inherited from above. hitTest reads such a list backwards,
 * so a later item gets the pointer before the ones it follows. Each walk refills the same list,
 * and items hold plain element pointers, so a result must not be kept past the next walk.
 */
#include "coinrig/frontend/Scene.h"

#include <algorithm>

namespace coinrig::frontend {

const std::vector<DrawItem>& SceneWalk::walk(runtime::Element& root) {
  items_.clear();
  scrolls_.clear();
  if (root.shown()) visit(root, Affine{}, Rect{}, false);
  return items_;
}

void SceneWalk::visit(runtime::Element& element, const Affine& parentWorld, const Rect& clip,
                      bool clipped) {
  Affine world = parentWorld * localTransform(element);
  for (const runtime::ScrollView* view : scrolls_) {
    if (view->content() == &element) {
      // The offset goes before the content's own transform, so the content's scale does not
      // stretch the scroll distance.
      world = parentWorld * Affine::translate(0, view->offset) * localTransform(element);
      break;
    }
  }
  items_.push_back({&element, world, clip, clipped});

  Rect childClip = clip;
  bool childClipped = clipped;
  const runtime::ScrollView* view = element.scrollView();
  if (view != nullptr) {
    const Rect own = boundsOf(world, localRect(element));
    // Nested views narrow the clip; the view's own item, pushed above, keeps only its ancestors'
    // clip.
    childClip = clipped ? clip.intersect(own) : own;
    childClipped = true;
    scrolls_.push_back(view);
  }
  for (runtime::Element* child : element.children()) {
    if (child->activeSelf() && !child->destroyed()) visit(*child, world, childClip, childClipped);
  }
  if (view != nullptr) scrolls_.pop_back();
}

bool catchesPointer(const runtime::Element& element) {
  if (element.tappable() || !element.dragHandlers().empty() || element.scrollView() != nullptr)
    return true;
  const runtime::Image* image = element.image();
  if (image == nullptr || !image->enabled()) return false;
  // A faint tint (a highlight, a heat glow) is seen through and clicked through.
  return !image->picture().empty() || image->color()[3] >= 0.5f;
}

runtime::Element* hitTest(const std::vector<DrawItem>& items, Vec2 point) {
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (it->clipped && !it->clip.contains(point)) continue;
    runtime::Element& element = *it->element;
    if (!catchesPointer(element)) continue;
    if (localRect(element).contains(it->world.inverse().apply(point))) return &element;
  }
  return nullptr;
}

float maxScroll(const runtime::ScrollView& view) {
  const runtime::Element* content = view.content();
  if (content == nullptr) return 0;
  // Content 1000 high at scale 0.5 in a view 300 high scrolls by 200, not 700.
  const float contentHeight = content->size().y * content->localScale().y;
  return std::max(0.0f, contentHeight - view.element().size().y);
}

}  // namespace coinrig::frontend
