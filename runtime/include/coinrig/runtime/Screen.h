#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "coinrig/runtime/Component.h"
#include "coinrig/runtime/Element.h"
#include "coinrig/runtime/Registry.h"
#include "coinrig/runtime/TextHash.h"

namespace coinrig::runtime {

class Runtime;

// One operation run by a tap, in binding order.
struct BoundCall {
  Component* component = nullptr;  // null for an element operation
  const OpInfo* op = nullptr;
  Element* target = nullptr;  // for element operations
  enum class ElementOp { None, Show, Hide, Toggle } elementOp = ElementOp::None;
  BoundArg arg;
};

// A loaded screen: its element tree, its components and the bindings of its taps.
class Screen {
 public:
  Screen(Runtime& runtime, int number, TimerOwner owner);
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  int number() const { return number_; }
  Runtime& runtime() const { return runtime_; }
  TimerOwner timerOwner() const { return owner_; }
  Element& root() const { return *root_; }

  Element& createElement(std::string name, Element* parent);
  // The one element with this name; null when there is none or several.
  Element* find(std::string_view name) const;
  bool nameIsAmbiguous(std::string_view name) const;
  std::size_t elementCount() const { return elements_.size(); }

  Component& addComponent(Element& element, const TypeInfo& type);
  const std::vector<Component*>& components() const { return componentOrder_; }
  template <class T>
  std::vector<T*> componentsOf() const {
    std::vector<T*> out;
    for (Component* c : componentOrder_)
      if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
  }
  // "Type" (the one component of that type) or "ELEMENT/Type"; null when not exactly one.
  Component* findComponent(std::string_view address) const;

  int addTapBinding(Element& element, std::vector<BoundCall> calls);
  void setActivationOrder(std::vector<Component*> order) { activationOrder_ = std::move(order); }

  // Moves whenever an element is shown or hidden, given another parent or destroyed, or an
  // image gets another picture: a look that follows only these may skip its work while it
  // stays (Runtime::skipUnchanged).
  std::uint64_t treeRevision() const { return treeRevision_; }
  void noteTreeChange() { ++treeRevision_; }

  // Lifecycle, driven by the runtime.
  void notifyCreated();
  void activateAll();
  void fixedPass();
  void guiPass();
  void listenFixedStep(Component* component) { fixedListeners_.push_back(component); }
  void listenGui(Component* component) { guiListeners_.push_back(component); }

  // A tap on a shown, bound element. Returns false when it is not.
  bool tap(Element& element);

 private:
  void index(Element& element);

  Runtime& runtime_;
  int number_;
  TimerOwner owner_;
  std::vector<std::unique_ptr<Element>> elements_;
  Element* root_ = nullptr;
  std::unordered_map<std::string, Element*, TextHash, std::equal_to<>> byName_;  // null value: ambiguous
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<Component*> componentOrder_;
  std::vector<Component*> activationOrder_;
  std::vector<Component*> fixedListeners_;
  std::vector<Component*> guiListeners_;
  std::vector<std::vector<BoundCall>> tapBindings_;
  bool activated_ = false;
  std::uint64_t treeRevision_ = 0;
};

// Builds a screen from a screen-data file. Throws ScreenDataError naming the file and the
// place inside it for any mistake. `{"include": "part.json"}` among an element's children
// stands for the element or elements of that file, read from `includeDir` (the screen
// file's folder).
std::unique_ptr<Screen> loadScreen(Runtime& runtime, const std::filesystem::path& file,
                                   int number, TimerOwner owner);
std::unique_ptr<Screen> loadScreenFromJson(Runtime& runtime, const nlohmann::json& data,
                                           const std::string& fileName, int number,
                                           TimerOwner owner,
                                           const std::filesystem::path& includeDir = {});

}  // namespace coinrig::runtime
