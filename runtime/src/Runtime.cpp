/*
 * Holds the current screen and drives it frame by frame, beside a wall clock that follows the
 * frame loop's time. runFrame advances timers and fixed steps, runs the GUI pass, loads a pending
 * screen and then calls the frame-end hook. A pending screen waits for that point, so the old one
 * is not destroyed while its own components are running.
 */
#include "coinrig/runtime/Runtime.h"

#include <algorithm>

#include "coinrig/platform/Log.h"

namespace coinrig::runtime {

// base_ is local time less loop time: a start at 1000 with the loop at 300 gives 700, so at loop
// time 350 the clock reads 1050. The UTC offset is taken here, in set and in shift, not as time
// runs on.
VirtualWallClock::VirtualWallClock(const FrameLoop& loop, platform::DateTime localStart, Zone zone)
    : loop_(loop), zone_(zone), base_(localStart.ticks - loop.now()) {
  if (zone_ != nullptr) utcOffset_ = zone_(localStart);
}

platform::DateTime VirtualWallClock::localNow() const { return {base_ + loop_.now()}; }

platform::DateTime VirtualWallClock::utcNow() const {
  return {base_ + loop_.now() - utcOffset_};
}

void VirtualWallClock::set(platform::DateTime local) {
  base_ = local.ticks - loop_.now();
  if (zone_ != nullptr) utcOffset_ = zone_(local);
}

void VirtualWallClock::shift(Ticks ticks) {
  base_ += ticks;
  if (zone_ != nullptr) utcOffset_ = zone_(localNow());
}

Runtime::Runtime(platform::Services& services, FrameLoop& loop, const ComponentRegistry& registry,
                 const Resources& resources, std::map<int, std::filesystem::path> screenFiles)
    : services_(services),
      loop_(loop),
      registry_(registry),
      resources_(resources),
      screenFiles_(std::move(screenFiles)),
      tables_(resources.contentDir() / "catalogues"),
      motion_(services.prefs),
      fixedPass_([this] {
        if (screen_) screen_->fixedPass();
      }) {}

Runtime::~Runtime() { closeScreen(); }

namespace {

// A landscape shape reaches a screen only if at least one of its rules has a sideways placement;
// otherwise the screen gets the default shape.
ScreenShape shapeFor(const Screen& screen, const ScreenShape& device) {
  if (!device.landscape()) return device;
  const auto& rules = screen.layoutRules();
  const bool sideways = std::any_of(rules.begin(), rules.end(), [](const LayoutRule& r) { return r.sideways.has_value(); });
  return sideways ? device : ScreenShape{};
}

}  // namespace

void Runtime::closeScreen() {
  pendingScreen_.reset();
  screen_.reset();
}

void Runtime::leaveScreenAtExit() {
  pendingScreen_.reset();
  if (!screen_) return;
  screen_->endComponents();
  endedScreen_ = std::move(screen_);
}

void Runtime::loadScreen(int number) {
  // The old screen ends before the new one is read, so a failed load leaves no screen at all.
  closeScreen();
  auto it = screenFiles_.find(number);
  if (it == screenFiles_.end()) {
    throw ScreenDataError("no screen number " + std::to_string(number));
  }
  auto screen = runtime::loadScreen(*this, it->second, number, nextOwner_++);
  screen_ = std::move(screen);
  shape_ = shapeFor(*screen_, device_);
  // Layout comes before created() and activate(), so components find their elements already
  // placed.
  screen_->applyLayout(shape_);
  screen_->notifyCreated();
  screen_->activateAll();
}

void Runtime::setShape(const ScreenShape& device) {
  device_ = device;
  const ScreenShape shape = screen_ ? shapeFor(*screen_, device_) : device_;
  if (shape == shape_) return;
  shape_ = shape;
  if (screen_) screen_->applyLayout(shape_);
}

void Runtime::runFrame(Ticks frameTime) {
  loop_.advanceTo(frameTime, fixedPass_);
  if (screen_) screen_->guiPass();
  if (pendingScreen_) {
    const int number = *pendingScreen_;
    pendingScreen_.reset();
    try {
      loadScreen(number);
    } catch (const ScreenDataError& e) {
      services_.log.error(e.what());
    }
  }
  if (frameEnd_) frameEnd_();
}

}  // namespace coinrig::runtime
