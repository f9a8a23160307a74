#include "coinrig/runtime/FrameLoop.h"

#include <algorithm>
#include <utility>

namespace coinrig::runtime {

FrameLoop::FrameLoop(Ticks fixedStep)
    : fixedStep_(fixedStep > 0 ? fixedStep : 200'000),
      fixedStepSeconds_(static_cast<float>(platform::secondsFromTicks(fixedStep_))) {}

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
  queue_.push_back(entry);
  siftUp(queue_.size() - 1, entry);
}

void FrameLoop::siftUp(std::size_t index, const Due entry) {
  while (index > 0) {
    const std::size_t parent = (index - 1) / 2;
    if (!earlier(entry, queue_[parent])) break;
    queue_[index] = queue_[parent];
    index = parent;
  }
  queue_[index] = entry;
}

void FrameLoop::siftDown(std::size_t index, const Due entry) {
  const std::size_t size = queue_.size();
  for (;;) {
    std::size_t child = 2 * index + 1;
    if (child >= size) break;
    if (child + 1 < size) child += static_cast<std::size_t>(earlier(queue_[child + 1], queue_[child]));
    if (!earlier(queue_[child], entry)) break;
    queue_[index] = queue_[child];
    index = child;
  }
  queue_[index] = entry;
}

void FrameLoop::removeAt(std::size_t index) {
  const Due last = queue_.back();
  queue_.pop_back();
  if (index == queue_.size()) return;
  if (earlier(last, queue_[index])) {
    siftUp(index, last);
  } else {
    siftDown(index, last);
  }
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

void FrameLoop::fireFront() {
  const Due entry = queue_.front();
  Timer& timer = timers_[entry.slot];
  now_ = std::max(now_, entry.due);
  timer.firing = true;
  // In place: `timers_` keeps its elements where they are while the callback adds timers.
  timer.callback();
  timer.firing = false;
  // Whatever the call added is due no earlier and was registered later, and nothing else
  // takes entries out of the queue, so the entry is still in front.
  if (timer.live && timer.period != 0) {
    // The next instant of a repeating timer: its entry moves back in place.
    siftDown(0, {entry.due + timer.period, entry.order, entry.slot, entry.generation});
    return;
  }
  if (timer.live) {
    timer.live = false;
    --live_;
  }
  release(entry.slot);
  removeAt(0);
}

void FrameLoop::advanceTo(Ticks frameTime, const std::function<void()>& fixedStepPass) {
  // A callback that runs the loop itself would find its own entry in front: it does nothing.
  if (advancing_) return;
  struct Advancing {
    bool& flag;
    explicit Advancing(bool& f) : flag(f) { flag = true; }
    ~Advancing() { flag = false; }
    Advancing(const Advancing&) = delete;
    Advancing& operator=(const Advancing&) = delete;
  } advancing(advancing_);
  for (;;) {
    // Entries of cancelled timers go first, so the front is the next real firing.
    while (!queue_.empty() && stale(queue_.front())) removeAt(0);
    const Ticks nextStep = fixedTime_ + fixedStep_;
    const bool stepDue = nextStep <= frameTime;
    const bool timerDue = !queue_.empty() && queue_.front().due <= frameTime;
    if (!stepDue && !timerDue) break;
    // In order of their instants, so now() never goes back; at one instant the fixed step
    // runs first, as it did when all steps came before the timers.
    if (stepDue && (!timerDue || nextStep <= queue_.front().due)) {
      fixedTime_ = nextStep;
      now_ = std::max(now_, fixedTime_);
      if (fixedStepPass) fixedStepPass();
    } else {
      fireFront();
    }
  }
  now_ = std::max(now_, frameTime);
}

}  // namespace coinrig::runtime
