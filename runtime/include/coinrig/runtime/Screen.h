#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "coinrig/runtime/Component.h"
#include "coinrig/runtime/Element.h"
#include "coinrig/runtime/Layout.h"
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

// A control the screen data declares for the keys and the back gesture: a press of its key,
// or a close of its panel, taps it.
struct DeclaredControl {
  Element* control = nullptr;
  // `"closes"`: the panel it closes (the control itself for `true`); null when it closes none.
  Element* panel = nullptr;
  // `"key"`: the key that presses it (as SDL and the browser name keys); empty for none.
  std::string key;
};

namespace detail {

// Objects that never move and live as long as their store: allocated in chunks that double
// in size, so a screen's 2,000 elements take a dozen allocations instead of one each.
template <class T>
class Store {
 public:
  Store() = default;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  ~Store() {
    forEach([](T& made) { made.~T(); });
  }

  template <class... A>
  T& emplace(A&&... args) {
    if (chunks_.empty() || used_ == chunkSize(chunks_.size() - 1)) {
      chunks_.emplace_back(new Slot[chunkSize(chunks_.size())]);  // NOLINT(cppcoreguidelines-owning-memory)
      used_ = 0;
    }
    T* made = ::new (static_cast<void*>(chunks_.back()[used_].bytes)) T(std::forward<A>(args)...);
    ++used_;
    ++size_;
    return *made;
  }
  std::size_t size() const { return size_; }
  // In the order they were made.
  template <class F>
  void forEach(F&& visit) {
    for (std::size_t c = 0; c < chunks_.size(); ++c) {
      const std::size_t count = c + 1 < chunks_.size() ? chunkSize(c) : used_;
      for (std::size_t i = 0; i < count; ++i) visit(*std::launder(reinterpret_cast<T*>(chunks_[c][i].bytes)));
    }
  }

 private:
  struct Slot {
    alignas(T) std::byte bytes[sizeof(T)];
  };
  static std::size_t chunkSize(std::size_t chunk) { return std::size_t{16} << (chunk < 6 ? chunk : 6); }

  std::vector<std::unique_ptr<Slot[]>> chunks_;
  std::size_t used_ = 0;
  std::size_t size_ = 0;
};

}  // namespace detail

// What the screen data says for assistive technology beside the element tree (the
// screen's "access" key): the words a picture stands for ("ui/sound_off": "Sound off"), a
// control's name where its texts do not say it, how a label reads by the end of its
// element's name ("_price": "price {}"), which elements are panels (dialogs) and which texts
// are the screen's status (the balance).
struct AccessData {
  using Words = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;
  Words pictures;
  Words names;
  std::vector<std::pair<std::string, std::string>> labels;  // name suffix, text with "{}"
  std::vector<std::string> dialogs;
  std::vector<std::string> status;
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
  int addTapBinding(Element& element, std::span<const BoundCall> calls);
  void setActivationOrder(std::vector<Component*> order) { activationOrder_ = std::move(order); }
  // In the order the elements are drawn: the last one is the topmost.
  void declareControl(DeclaredControl control) { controls_.push_back(std::move(control)); }
  const std::vector<DeclaredControl>& controls() const { return controls_; }

  // The screen data's layout rules, in tree order, and their placing for a shape: at load
  // before any component sees the tree, and again whenever the shape changes, after which
  // the components hear of it (Component::relaid).
  void addLayoutRule(const LayoutRule& rule) { layoutRules_.push_back(rule); }
  const std::vector<LayoutRule>& layoutRules() const { return layoutRules_; }
  void applyLayout(const ScreenShape& shape);

  // Moves whenever an element is shown or hidden, given another parent or destroyed, or an
  // image gets another picture: a look that follows only these may skip its work while it
  // stays (Runtime::skipUnchanged).
  std::uint64_t treeRevision() const { return treeRevision_; }
  void noteTreeChange() { ++treeRevision_; }
  // Moves whenever a label's text changes.
  std::uint64_t textRevision() const { return textRevision_; }
  void noteTextChange() { ++textRevision_; }

  const AccessData& access() const { return access_; }
  AccessData& access() { return access_; }

  // Lifecycle, driven by the runtime.
  void notifyCreated();
  void activateAll();
  void fixedPass();
  void guiPass();
  void listenFixedStep(Component* component) { fixedListeners_.push_back(component); }
  // `onTreeChange`: only once the tree revision moved since the component's last call.
  void listenGui(Component* component, bool onTreeChange = false) {
    guiListeners_.push_back({component, onTreeChange, ~std::uint64_t{0}});
  }

  // A tap on a shown, bound element. Returns false when it is not.
  bool tap(Element& element);

  // While a screen is being built its names are indexed in one go at the end, into a table
  // sized once for all of them; `find` answers only after `endBuild`.
  void beginBuild() { building_ = true; }
  void endBuild();

  // What the end of the screen does first: the components end (saving what they keep) and
  // their timers go. The destructor calls it; the process's exit calls it alone
  // (Runtime::leaveScreenAtExit).
  void endComponents();

 private:
  friend class Element;

  // One name of the index: the first element with it, or null once a second one came.
  struct NameSlot {
    std::size_t hash = 0;
    Element* element = nullptr;
    bool ambiguous = false;
  };

  void index(Element& element);
  void insertName(Element& element, std::size_t hash);
  const NameSlot* nameSlot(std::string_view name) const;
  void growNames(std::size_t names);

  Runtime& runtime_;
  int number_;
  TimerOwner owner_;
  detail::Store<Element> elements_;
  detail::Store<Label> labels_;
  detail::Store<Image> images_;
  detail::Store<Animation> animations_;
  detail::Store<SoundSource> sounds_;
  detail::Store<ScrollView> scrollViews_;
  Element* root_ = nullptr;
  // Open addressing, linear probing; the slots are a power of two, at most three quarters full.
  std::vector<NameSlot> names_;
  std::size_t nameCount_ = 0;
  bool building_ = false;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<Component*> componentOrder_;
  std::vector<Component*> activationOrder_;
  std::vector<Component*> fixedListeners_;
  struct GuiListener {
    Component* component;
    bool onTreeChange;
    std::uint64_t seen;  // the tree revision after its last call
  };
  std::vector<GuiListener> guiListeners_;
  std::vector<LayoutRule> layoutRules_;
  // Every binding's calls end to end; a binding is a range of them. Rebinding appends, so a
  // range read while its calls run stays as it was.
  std::vector<BoundCall> tapCalls_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> tapBindings_;  // first call, count
  std::vector<DeclaredControl> controls_;
  bool activated_ = false;
  std::uint64_t treeRevision_ = 0;
  std::uint64_t textRevision_ = 0;
  AccessData access_;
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
