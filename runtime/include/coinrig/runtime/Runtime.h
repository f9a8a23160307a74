#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <typeindex>
#include <utility>

#include "coinrig/platform/Clock.h"
#include "coinrig/platform/Services.h"
#include "coinrig/runtime/FrameLoop.h"
#include "coinrig/runtime/Motion.h"
#include "coinrig/runtime/Registry.h"
#include "coinrig/runtime/Resources.h"
#include "coinrig/runtime/Screen.h"
#include "coinrig/runtime/Table.h"

namespace coinrig::runtime {

// A wall clock for headless play: a base date-time plus the frame loop's virtual time, so
// frames move it exactly and a shift moves only the base. UTC is local time less the zone's
// offset, taken when the clock is made, set or shifted (0 without a zone).
class VirtualWallClock final : public platform::Clock {
 public:
  using Zone = Ticks (*)(platform::DateTime local);
  VirtualWallClock(const FrameLoop& loop, platform::DateTime localStart, Zone zone = nullptr);
  platform::DateTime localNow() const override;
  platform::DateTime utcNow() const override;
  void set(platform::DateTime local);
  void shift(Ticks ticks);

 private:
  const FrameLoop& loop_;
  Zone zone_;
  Ticks base_;
  Ticks utcOffset_ = 0;
};

// Owns the current screen and runs frames: the game runtime that components live in.
class Runtime {
 public:
  Runtime(platform::Services& services, FrameLoop& loop, const ComponentRegistry& registry,
          const Resources& resources, std::map<int, std::filesystem::path> screenFiles);
  ~Runtime();

  platform::Services& services() const { return services_; }
  FrameLoop& loop() const { return loop_; }
  const ComponentRegistry& registry() const { return registry_; }
  const Resources& resources() const { return resources_; }
  Screen* screen() const { return screen_.get(); }
  // Whether to hold still (the system's preference and the player's setting).
  MotionPreference& motion() { return motion_; }
  const MotionPreference& motion() const { return motion_; }
  // The authored tables (content/catalogues/), each read once.
  Tables& tables() { return tables_; }

  // Loads a screen now, replacing the current one and ending all its components and timers.
  // Throws ScreenDataError for bad screen data (the current screen is then already closed).
  void loadScreen(int number);
  // The visible area's shape, which the current screen is laid out for: the device's
  // (`setShape`: 1080 x 1920 units until a frontend says otherwise), or, for a screen whose
  // data has no landscape layout, on a device on its side, the upright canvas with bars beside.
  const ScreenShape& shape() const { return shape_; }
  const ScreenShape& deviceShape() const { return device_; }
  void setShape(const ScreenShape& device);
  // Loads a screen at the end of the current frame (what components call).
  void requestScreen(int number) { pendingScreen_ = number; }
  void closeScreen();
  // The process's end: the screen's components end as at closeScreen(), but its element
  // tree is kept until the runtime is destroyed, which a process that ends at once need
  // not do (the operating system takes it back; GameHost::endForExit).
  void leaveScreenAtExit();

  // A game-wide object of type T, made on first use from the runtime and kept until the
  // runtime ends: how the game layer keeps its own services (the save layer) without the
  // runtime knowing them.
  template <class T>
  T& extension() {
    auto& slot = extensions_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>(*this);
    return *static_cast<T*>(slot.get());
  }

  // One frame at `frameTime`: fixed steps, due timers, the GUI pass, then a requested switch.
  void runFrame(Ticks frameTime);
  // Runs at the end of every frame, after a requested switch (the host ends the frame's
  // group of saves there).
  void setFrameEnd(std::function<void()> hook) { frameEnd_ = std::move(hook); }

  // On (the default), components leave out the refreshes whose result is already shown;
  // off, they redo each one in full: the reference that the skipping is tested against.
  bool skipUnchanged() const { return skipUnchanged_; }
  void setSkipUnchanged(bool skip) { skipUnchanged_ = skip; }

 private:
  platform::Services& services_;
  FrameLoop& loop_;
  const ComponentRegistry& registry_;
  const Resources& resources_;
  std::map<int, std::filesystem::path> screenFiles_;
  Tables tables_;
  std::unique_ptr<Screen> screen_;
  std::unique_ptr<Screen> endedScreen_;  // its components ended at the process's exit
  std::optional<int> pendingScreen_;
  ScreenShape device_;
  ScreenShape shape_;
  TimerOwner nextOwner_ = 1;
  bool skipUnchanged_ = true;
  MotionPreference motion_;
  std::function<void()> fixedPass_;
  std::function<void()> frameEnd_;
  std::map<std::type_index, std::shared_ptr<void>> extensions_;
};

}  // namespace coinrig::runtime
