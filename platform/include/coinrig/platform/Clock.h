#pragma once

#include "coinrig/platform/Time.h"

namespace coinrig::platform {

// The device's wall clock.
class Clock {
 public:
  virtual ~Clock() = default;
  // Local date-time as ticks since 0001-01-01.
  virtual DateTime localNow() const = 0;
  virtual DateTime utcNow() const = 0;
};

// The operating system's clock.
class SystemClock final : public Clock {
 public:
  DateTime localNow() const override;
  DateTime utcNow() const override;
};

// The device zone's offset from UTC (daylight saving included) at a local date-time, as TZ
// gives it; of two local times that repeat when the clocks go back, the later.
Ticks localZoneOffset(DateTime local);

// A clock that moves only when told to: tests set it and advance it. (The script driver's
// clock is runtime::VirtualWallClock, which follows the frame loop's virtual time.) Local
// time is UTC plus a fixed offset (0 unless set).
class ManualClock final : public Clock {
 public:
  explicit ManualClock(DateTime localStart, Ticks utcOffset = 0);
  DateTime localNow() const override { return local_; }
  DateTime utcNow() const override { return DateTime{local_.ticks - utcOffset_}; }

  void set(DateTime local) { local_ = local; }
  void advance(Ticks ticks) { local_.ticks += ticks; }

 private:
  DateTime local_;
  Ticks utcOffset_;
};

}  // namespace coinrig::platform
