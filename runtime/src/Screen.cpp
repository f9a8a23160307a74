/*
 * Owns one screen's elements and components, finds them by name, and runs their lifecycle and
 * taps. Elements made while building are indexed together in endBuild, later ones at once. Runtime
 * then lays the screen out, calls notifyCreated and activateAll, and from then on drives fixedPass
 * and guiPass. At the end the components go first, then the screen's timers, with the elements
 * still in place.
 */
#include "coinrig/runtime/Screen.h"

#include "coinrig/runtime/Runtime.h"

namespace coinrig::runtime {

Screen::Screen(Runtime& runtime, int number, TimerOwner owner)
    : runtime_(runtime), number_(number), owner_(owner) {
  root_ = &createElement("", nullptr);
}

Screen::~Screen() { endComponents(); }

void Screen::endComponents() {
  // Components go first: they may still point into the element tree while they end.
  components_.clear();
  // After the components, so that timers they add while ending are cancelled too.
  runtime_.loop().cancelOwner(owner_);
}

Element& Screen::createElement(std::string name, Element* parent) {
  Element& element = elements_.emplace(*this, std::move(name));
  element.setParent(parent);
  if (!building_) index(element);
  return element;
}

namespace {

std::size_t hashName(std::string_view name) { return std::hash<std::string_view>{}(name); }

}  // namespace

void Screen::endBuild() {
  building_ = false;
  growNames(elements_.size());
  elements_.forEach([this](Element& element) { index(element); });
}

// Keeps the slot count a power of two, which the masks need, and the table at most three quarters
// full, so a probe always reaches an empty slot and stops. 48 names fit in 64 slots; 49 need 128.
// The table never shrinks.
void Screen::growNames(std::size_t names) {
  std::size_t slots = 64;
  while (slots * 3 < names * 4) slots *= 2;
  if (slots <= names_.size()) return;
  std::vector<NameSlot> old(slots);
  old.swap(names_);
  const std::size_t mask = names_.size() - 1;
  for (const NameSlot& slot : old) {
    if (slot.element == nullptr) continue;
    std::size_t at = slot.hash & mask;
    while (names_[at].element != nullptr) at = (at + 1) & mask;
    names_[at] = slot;
  }
}

void Screen::index(Element& element) {
  if (element.name().empty()) return;
  growNames(nameCount_ + 1);
  insertName(element, hashName(element.name()));
}

// Probes onward from the hash to the first empty slot. A repeated name takes no new slot but marks
// the first one ambiguous, so nameCount_ counts distinct names. A slot holds the element and not
// the name, so an indexed name must stay as it is.
void Screen::insertName(Element& element, std::size_t hash) {
  const std::size_t mask = names_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    NameSlot& slot = names_[at];
    if (slot.element == nullptr) {
      slot = {hash, &element, false};
      ++nameCount_;
      return;
    }
    if (slot.hash == hash && slot.element->name() == element.name()) {
      slot.ambiguous = true;
      return;
    }
  }
}

const Screen::NameSlot* Screen::nameSlot(std::string_view name) const {
  if (names_.empty() || name.empty()) return nullptr;
  const std::size_t hash = hashName(name);
  const std::size_t mask = names_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const NameSlot& slot = names_[at];
    if (slot.element == nullptr) return nullptr;
    if (slot.hash == hash && slot.element->name() == name) return &slot;
  }
}

// Null for a repeated name as for an absent one; nameIsAmbiguous tells them apart.
Element* Screen::find(std::string_view name) const {
  const NameSlot* slot = nameSlot(name);
  return slot == nullptr || slot->ambiguous ? nullptr : slot->element;
}

bool Screen::nameIsAmbiguous(std::string_view name) const {
  const NameSlot* slot = nameSlot(name);
  return slot != nullptr && slot->ambiguous;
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
  // The last slash splits the address, so "panel/ok/Button" means type Button on the element
  // "panel/ok". Without a slash the type is sought over the whole screen. In both forms two
  // matches give null, just as none do.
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
  return addTapBinding(element, std::span<const BoundCall>(calls));
}

// A binding is a range in tapCalls_: with five calls stored, two more give {5, 2}. `calls` must
// not view tapCalls_ itself, since the insert may move it.
int Screen::addTapBinding(Element& element, std::span<const BoundCall> calls) {
  tapBindings_.emplace_back(static_cast<std::uint32_t>(tapCalls_.size()), static_cast<std::uint32_t>(calls.size()));
  tapCalls_.insert(tapCalls_.end(), calls.begin(), calls.end());
  element.tapBinding_ = static_cast<int>(tapBindings_.size() - 1);
  return element.tapBinding_;
}

void Screen::applyLayout(const ScreenShape& shape) {
  if (layoutRules_.empty()) return;
  runtime::applyLayout(layoutRules_, *root_, shape);
  noteTreeChange();
  if (!activated_) return;
  for (Component* c : componentOrder_) c->relaid();
}

void Screen::notifyCreated() {
  for (Component* c : componentOrder_) c->created();
}

void Screen::activateAll() {
  if (activated_) return;
  activated_ = true;
  // Listed components go first, the rest in creation order: with A, B and C created and C listed,
  // the order is C, A, B. The loop runs over this copy, so components added during activation are
  // not activated by it.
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
  const bool skip = runtime_.skipUnchanged();
  // Index loop, as above.
  for (std::size_t i = 0; i < guiListeners_.size(); ++i) {  // NOLINT(modernize-loop-convert)
    if (guiListeners_[i].onTreeChange && skip && guiListeners_[i].seen == treeRevision_) continue;
    guiListeners_[i].component->gui();
    // Noted after gui(), so a listener's own changes do not make it run again, while a later
    // listener's changes do at the next pass.
    guiListeners_[i].seen = treeRevision_;
  }
}

bool Screen::tap(Element& element) {
  if (!element.shown() || !element.tappable()) return false;
  // The range is copied, so calls bound during the tap do not join this run.
  const auto [first, count] = tapBindings_[static_cast<std::size_t>(element.tapBinding())];
  for (std::uint32_t i = 0; i < count; ++i) {
    // A copy: an operation may bind taps, which can move the calls.
    const BoundCall call = tapCalls_[first + i];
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
