#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "coinrig/platform/Scheduler.h"
#include "coinrig/platform/Time.h"

namespace coinrig::runtime {

using platform::Ticks;

// A handle to a timer or delayed routine; stale handles are harmless.
struct TimerHandle {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;  // 0: no timer
  explicit operator bool() const { return generation != 0; }
};

// Who a timer belongs to, so a screen can end all of its own at once. 0 is the runtime.
using TimerOwner = std::uint32_t;

// The virtual clock and the timers of the one game thread.
//
// Time is kept in integer ticks so hours of frames never drift. A timer fires in the first
// frame whose time has reached its due instant; a repeating timer's next instant is the
// previous one plus its period. Timers due at the same instant fire in registration order,
// and a timer due several times in one frame fires every time, in time order with all the
// others. While a callback runs, `now()` is that callback's due instant.
class FrameLoop final : public platform::Scheduler {
 public:
  explicit FrameLoop(Ticks fixedStep = 200'000);

  Ticks now() const { return now_; }
  Ticks fixedStep() const { return fixedStep_; }
  float fixedStepSeconds() const { return fixedStepSeconds_; }

  TimerHandle repeat(Ticks firstDelay, Ticks period, std::function<void()> callback,
                     TimerOwner owner = 0);
  TimerHandle after(Ticks delay, std::function<void()> callback, TimerOwner owner = 0);
  void cancel(TimerHandle handle);
  void cancelOwner(TimerOwner owner);
  bool pending(TimerHandle handle) const;
  std::size_t liveTimers() const { return live_; }

  // platform::Scheduler: service events, owned by the runtime.
  void schedule(Ticks delay, std::function<void()> callback) override;

  // Runs the fixed steps that fit before `frameTime` and every timer due at or before it, all
  // in order of their instants (a fixed step before the timers of its own instant), each
  // with `now()` at its instant, so `now()` never goes back; leaves `now()` at `frameTime`.
  // Called from inside a callback it does nothing.
  void advanceTo(Ticks frameTime, const std::function<void()>& fixedStepPass);

 private:
  struct Timer {
    std::function<void()> callback;
    Ticks period = 0;  // 0: fires once
    std::uint64_t order = 0;
    TimerOwner owner = 0;
    std::uint32_t generation = 1;
    bool live = false;
    bool firing = false;
  };
  struct Due {
    Ticks due;
    std::uint64_t order;
    std::uint32_t slot;
    std::uint32_t generation;
  };
  // Without branches: ties are common (timers of one period share their instants), so a
  // branch on them would be mispredicted often.
  static bool earlier(const Due& a, const Due& b) {
    return (static_cast<unsigned>(a.due < b.due) |
            (static_cast<unsigned>(a.due == b.due) & static_cast<unsigned>(a.order < b.order))) != 0;
  }
  bool stale(const Due& entry) const {
    const Timer& timer = timers_[entry.slot];
    return timer.generation != entry.generation || !timer.live;
  }

  TimerHandle add(Ticks due, Ticks period, std::function<void()> callback, TimerOwner owner);
  void release(std::uint32_t slot);
  // The queue is a binary min-heap on (due, order) in `queue_`.
  void push(const Due& entry);
  void removeAt(std::size_t index);
  // Put `entry` in the hole at `index` or above or below it. It comes as a value: reading
  // back an entry just written would stall on the store.
  void siftUp(std::size_t index, Due entry);
  void siftDown(std::size_t index, Due entry);
  void fireFront();

  Ticks now_ = 0;
  Ticks fixedStep_;
  float fixedStepSeconds_;
  Ticks fixedTime_ = 0;
  std::uint64_t nextOrder_ = 0;
  std::size_t live_ = 0;
  bool advancing_ = false;
  // A deque, so a callback runs where it is stored while others add timers.
  std::deque<Timer> timers_;
  std::vector<std::uint32_t> freeSlots_;
  std::vector<Due> queue_;
};

}  // namespace coinrig::runtime
