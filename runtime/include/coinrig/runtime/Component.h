#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "coinrig/runtime/Element.h"
#include "coinrig/runtime/FrameLoop.h"
#include "coinrig/runtime/Math.h"

namespace coinrig::platform {
struct Services;
}

namespace coinrig::runtime {

class Runtime;
struct TypeInfo;

// Receives the pointer drags that begin on its element; positions in interface units.
class DragHandler {
 public:
  virtual ~DragHandler() = default;
  virtual void dragBegin(Vec2 pointer) = 0;
  virtual void dragMove(Vec2 pointer) = 0;
  virtual void dragEnd(Vec2 pointer) = 0;
};

// A piece of game behaviour attached to an element. Created with its screen, wired from the
// screen data, activated once before the first frame (in the order the screen data fixes),
// then driven by its timers, fixed steps, GUI passes, taps and drags.
//
// Each component type declares its fields and operations once, in
//   template <class V> void describe(V& v) { v.state(...); v.authored(...); v.op(...); }
// and that one list serves the wiring from screen data, the bindings and the inspector.
class Component {
 public:
  virtual ~Component() = default;

  Element& element() const { return *element_; }
  Screen& screen() const { return element_->screen(); }
  Runtime& runtime() const;
  platform::Services& services() const;
  // The name the screen data knows this component's type by.
  std::string_view typeName() const;
  const TypeInfo& type() const { return *type_; }

  // After the whole screen is created and wired, before any activation.
  virtual void created() {}
  virtual void activate() {}
  // Called every fixed simulation step once `listenFixedStep` has run.
  virtual void fixedStep() {}
  // Called on every GUI pass (at least once a frame) once `listenGui` has run.
  virtual void gui() {}
  // After the screen was laid out again for another shape of the visible area (a turned
  // phone, a resized window): what a component worked out from positions is out of date.
  virtual void relaid() {}

 protected:
  // Wraps a callback handed to a platform service so that it does nothing once this
  // component has ended (the service may complete after the screen closed).
  template <class F>
  auto whileAlive(F callback) const {
    return [alive = std::weak_ptr<const bool>(alive_), callback](auto&&... args) {
      if (alive.lock()) callback(std::forward<decltype(args)>(args)...);
    };
  }

  TimerHandle repeat(double firstDelay, double period, std::function<void()> callback);
  TimerHandle delay(double seconds, std::function<void()> callback);
  void cancel(TimerHandle handle);
  void listenFixedStep();
  void listenGui();
  // For a look that follows only the screen's tree (Screen::treeRevision): `gui` is called
  // only once the tree has changed since its last call (every pass, when unchanged refreshes
  // are not skipped).
  void listenGuiOnTreeChange();
  float fixedDeltaTime() const;

 private:
  friend class Screen;
  Element* element_ = nullptr;
  const TypeInfo* type_ = nullptr;
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

template <class T>
T* Element::getComponent() const {
  for (Component* component : components_) {
    if (auto* typed = dynamic_cast<T*>(component)) return typed;
  }
  return nullptr;
}

}  // namespace coinrig::runtime
