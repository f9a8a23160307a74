#include "coinrig/runtime/FrameLoop.h"

#include <algorithm>
#include <utility>

namespace coinrig::runtime {

FrameLoop::FrameLoop(Ticks fixedStep) : fixedStep_(fixedStep > 0 ? fixedStep : 200'000) {}

TimerHandle FrameLoop::repeat(Ticks firstDelay, Ticks period, std::function<void()> callback,
                              TimerOwner owner) {
  // A period under one tick would fire without end inside one frame.
  return add(now_ + std::max<Ticks>(firstDelay, 0), std::max<Ticks>(period, 1),
             std::move(callback), owner);
}

TimerHandle FrameLoop::after(Ticks delay, std::function<void()> callback, TimerOwner owner) {
  return add(now_ + std::max<Ticks>(delay, 0), 0, std::move(callback), owner);
}

void FrameLoop::schedule(Ticks delay, std::function<void()> callback) {
  after(delay, std::move(callback), 0);
}

TimerHandle FrameLoop::add(Ticks due, Ticks period, std::function<void()> callback,
                           TimerOwner owner) {
  std::uint32_t slot = 0;
  if (freeSlots_.empty()) {
    slot = static_cast<std::uint32_t>(timers_.size());
    timers_.emplace_back();
  } else {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  }
  Timer& timer = timers_[slot];
  timer.callback = std::move(callback);
  timer.period = period;
  timer.order = nextOrder_++;
  timer.owner = owner;
  timer.live = true;
  timer.firing = false;
  ++live_;
  push({due, timer.order, slot, timer.generation});
  return {slot, timer.generation};
}

void FrameLoop::push(const Due& entry) {
  heap_.push_back(entry);
  std::push_heap(heap_.begin(), heap_.end(), later);
}

bool FrameLoop::pending(TimerHandle handle) const {
  return handle && handle.slot < timers_.size() &&
         timers_[handle.slot].generation == handle.generation && timers_[handle.slot].live;
}

void FrameLoop::cancel(TimerHandle handle) {
  if (!pending(handle)) return;
  Timer& timer = timers_[handle.slot];
  timer.live = false;
  --live_;
  // A timer cancelled inside its own call is released once the call returns.
  if (!timer.firing) release(handle.slot);
}

void FrameLoop::cancelOwner(TimerOwner owner) {
  for (std::uint32_t slot = 0; slot < timers_.size(); ++slot) {
    const Timer& timer = timers_[slot];
    if (timer.live && timer.owner == owner) cancel({slot, timer.generation});
  }
}

void FrameLoop::release(std::uint32_t slot) {
  Timer& timer = timers_[slot];
  timer.callback = nullptr;
  // Generation 0 means "no timer", so skip it on wrap-around.
  if (++timer.generation == 0) timer.generation = 1;
  freeSlots_.push_back(slot);
}

void FrameLoop::fire(const Due& entry) {
  Timer& timer = timers_[entry.slot];
  now_ = std::max(now_, entry.due);
  timer.firing = true;
  // The callback may add timers and so move `timers_`: hold it outside while it runs.
  std::function<void()> callback = std::move(timer.callback);
  callback();
  Timer& after = timers_[entry.slot];
  after.firing = false;
  if (!after.live) {
    release(entry.slot);
  } else if (after.period == 0) {
    after.live = false;
    --live_;
    release(entry.slot);
  } else {
    after.callback = std::move(callback);
    push({entry.due + after.period, entry.order, entry.slot, entry.generation});
  }
}

void FrameLoop::advanceTo(Ticks frameTime, const std::function<void()>& fixedStepPass) {
  for (;;) {
    // Entries of cancelled timers go first, so the front is the next real firing.
    while (!heap_.empty() && (timers_[heap_.front().slot].generation != heap_.front().generation ||
                              !timers_[heap_.front().slot].live)) {
      std::pop_heap(heap_.begin(), heap_.end(), later);
      heap_.pop_back();
    }
    const Ticks nextStep = fixedTime_ + fixedStep_;
    const bool stepDue = nextStep <= frameTime;
    const bool timerDue = !heap_.empty() && heap_.front().due <= frameTime;
    if (!stepDue && !timerDue) break;
    // In order of their instants, so now() never goes back; at one instant the fixed step
    // runs first, as it did when all steps came before the timers.
    if (stepDue && (!timerDue || nextStep <= heap_.front().due)) {
      fixedTime_ = nextStep;
      now_ = std::max(now_, fixedTime_);
      if (fixedStepPass) fixedStepPass();
    } else {
      const Due entry = heap_.front();
      std::pop_heap(heap_.begin(), heap_.end(), later);
      heap_.pop_back();
      fire(entry);
    }
  }
  now_ = std::max(now_, frameTime);
}

}  // namespace coinrig::runtime
