/*
 * Loads a screen from JSON into a TestRuntime and lets a test find elements, tap them and step
 * time. Data is written to a file, registered as screen 1 and loaded in the constructor, so
 * lookups work before any frame has run.
 */
#pragma once

#include <fstream>

#include <nlohmann/json.hpp>

#include "GameComponents.h"
#include "TestRuntime.h"

namespace coinrig::game {

// A small screen of game components on simulated services, run frame by frame at 60 fps.
class ShellScreen {
 public:
  explicit ShellScreen(const nlohmann::json& data) {
    registerComponents(rt.registry);
    const auto file = rt.dir() / "screen.json";
    std::ofstream(file) << data.dump();
    rt.screens[1] = file;
    rt.runtime().loadScreen(1);
  }

  runtime::Screen& screen() { return *rt.runtime().screen(); }
  runtime::Element& element(std::string_view name) {
    runtime::Element* found = screen().find(name);
    if (found == nullptr) throw std::runtime_error("no element " + std::string(name));
    return *found;
  }
  template <class T>
  T& component(std::string_view address) {
    // A missing component and one of another type both end up null here, so both throw.
    auto* found = dynamic_cast<T*>(screen().findComponent(address));
    if (found == nullptr) throw std::runtime_error("no component " + std::string(address));
    return *found;
  }
  void tap(std::string_view name) { screen().tap(element(name)); }

  // Runs the 60 fps frames that fall within the next `seconds`.
  void advance(double seconds) {
    const auto until = rt.loop.now() + platform::ticksFromSeconds(seconds);
    while (true) {
      // Times come from the frame number rather than a running sum, so rounding does not build up.
      // A span that ends before the next frame runs nothing: from zero, advance(0.01) stops short
      // of frame 1 at about 0.0167 s.
      const auto next = platform::ticksFromSeconds(static_cast<double>(frame_ + 1) / 60.0);
      if (next > until) break;
      ++frame_;
      rt.runtime().runFrame(next);
    }
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      ++frame_;
      rt.runtime().runFrame(platform::ticksFromSeconds(static_cast<double>(frame_) / 60.0));
    }
  }
  double now() const { return platform::secondsFromTicks(rt.loop.now()); }

  runtime::TestRuntime rt;

 private:
  // Number of the last frame run, shared by advance() and frames() so that tests can mix them.
  std::uint64_t frame_ = 0;
};

}  // namespace coinrig::game
