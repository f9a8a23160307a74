/*
 * Forwards a component's requests for services, timers and step or GUI callbacks to its screen and
 * that screen's runtime, so a component must belong to a screen before it uses them.
 */
#include "coinrig/runtime/Component.h"

#include "coinrig/runtime/Registry.h"
#include "coinrig/runtime/Runtime.h"
#include "coinrig/runtime/Screen.h"

namespace coinrig::runtime {

Runtime& Component::runtime() const { return screen().runtime(); }

platform::Services& Component::services() const { return runtime().services(); }

// Empty as long as no type has been set, so callers can build a message from it either way.
std::string_view Component::typeName() const {
  return type_ != nullptr ? std::string_view(type_->name) : std::string_view();
}

std::string_view componentTypeName(const Component& component) { return component.typeName(); }

// Both times come in seconds and reach the loop as ticks; the screen's timer owner is passed along
// with the callback.
TimerHandle Component::repeat(double firstDelay, double period, std::function<void()> callback) {
  return runtime().loop().repeat(platform::ticksFromSeconds(firstDelay),
                                 platform::ticksFromSeconds(period), std::move(callback),
                                 screen().timerOwner());
}

TimerHandle Component::delay(double seconds, std::function<void()> callback) {
  return runtime().loop().after(platform::ticksFromSeconds(seconds), std::move(callback),
                                screen().timerOwner());
}

void Component::cancel(TimerHandle handle) { runtime().loop().cancel(handle); }

void Component::listenFixedStep() { screen().listenFixedStep(this); }

void Component::listenGui() { screen().listenGui(this); }

void Component::listenGuiOnTreeChange() { screen().listenGui(this, true); }

float Component::fixedDeltaTime() const { return runtime().loop().fixedStepSeconds(); }

}  // namespace coinrig::runtime
