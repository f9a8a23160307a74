#include "coinrig/runtime/Screen.h"

#include "coinrig/runtime/Runtime.h"

namespace coinrig::runtime {

Screen::Screen(Runtime& runtime, int number, TimerOwner owner)
    : runtime_(runtime), number_(number), owner_(owner) {
  root_ = &createElement("", nullptr);
}

Screen::~Screen() {
  // Components go first: they may still point into the element tree while they end.
  components_.clear();
  runtime_.loop().cancelOwner(owner_);
}

Element& Screen::createElement(std::string name, Element* parent) {
  elements_.push_back(std::make_unique<Element>(*this, std::move(name)));
  Element& element = *elements_.back();
  element.setParent(parent);
  index(element);
  return element;
}

void Screen::index(Element& element) {
  if (element.name().empty()) return;
  auto [it, inserted] = byName_.try_emplace(element.name(), &element);
  if (!inserted) it->second = nullptr;
}

Element* Screen::find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

bool Screen::nameIsAmbiguous(std::string_view name) const {
  auto it = byName_.find(name);
  return it != byName_.end() && it->second == nullptr;
}

Component& Screen::addComponent(Element& element, const TypeInfo& type) {
  components_.push_back(type.create());
  Component& component = *components_.back();
  component.element_ = &element;
  component.type_ = &type;
  element.components_.push_back(&component);
  if (auto* drag = dynamic_cast<DragHandler*>(&component)) element.dragHandlers_.push_back(drag);
  componentOrder_.push_back(&component);
  return component;
}

Component* Screen::findComponent(std::string_view address) const {
  const auto slash = address.rfind('/');
  if (slash != std::string_view::npos) {
    const Element* element = find(address.substr(0, slash));
    if (element == nullptr) return nullptr;
    const std::string_view type = address.substr(slash + 1);
    Component* found = nullptr;
    for (Component* c : element->components()) {
      if (c->typeName() != type) continue;
      if (found != nullptr) return nullptr;
      found = c;
    }
    return found;
  }
  Component* found = nullptr;
  for (Component* c : componentOrder_) {
    if (c->typeName() != address) continue;
    if (found != nullptr) return nullptr;
    found = c;
  }
  return found;
}

int Screen::addTapBinding(Element& element, std::vector<BoundCall> calls) {
  tapBindings_.push_back(std::move(calls));
  element.tapBinding_ = static_cast<int>(tapBindings_.size() - 1);
  return element.tapBinding_;
}

void Screen::notifyCreated() {
  for (Component* c : componentOrder_) c->created();
}

void Screen::activateAll() {
  if (activated_) return;
  activated_ = true;
  std::vector<Component*> order = activationOrder_;
  for (Component* c : componentOrder_) {
    if (std::find(activationOrder_.begin(), activationOrder_.end(), c) == activationOrder_.end())
      order.push_back(c);
  }
  for (Component* c : order) c->activate();
}

void Screen::fixedPass() {
  // Index loop: a component may start listening during the pass.
  for (std::size_t i = 0; i < fixedListeners_.size(); ++i) fixedListeners_[i]->fixedStep();  // NOLINT(modernize-loop-convert)
}

void Screen::guiPass() {
  // Index loop, as above.
  for (std::size_t i = 0; i < guiListeners_.size(); ++i) guiListeners_[i]->gui();  // NOLINT(modernize-loop-convert)
}

bool Screen::tap(Element& element) {
  if (!element.shown() || !element.tappable()) return false;
  // Copy: an operation may bind or rebind taps.
  const std::vector<BoundCall> calls = tapBindings_[static_cast<std::size_t>(element.tapBinding())];
  for (const BoundCall& call : calls) {
    if (call.component != nullptr) {
      call.op->call(*call.component, call.arg);
      continue;
    }
    switch (call.elementOp) {
      case BoundCall::ElementOp::Show: call.target->setActive(true); break;
      case BoundCall::ElementOp::Hide: call.target->setActive(false); break;
      case BoundCall::ElementOp::Toggle: call.target->setActive(!call.target->activeSelf()); break;
      case BoundCall::ElementOp::None: break;
    }
  }
  return true;
}

}  // namespace coinrig::runtime
