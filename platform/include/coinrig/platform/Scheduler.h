#pragma once

#include <functional>

#include "coinrig/platform/Time.h"

namespace coinrig::platform {

// Where the simulated services deliver their events: the frame loop implements it, so
// callbacks run on the game's one thread, in time order with the game's own timers.
class Scheduler {
 public:
  virtual ~Scheduler() = default;
  virtual void schedule(Ticks delay, std::function<void()> callback) = 0;
};

}  // namespace coinrig::platform
