#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace coinrig::server {

// Milliseconds since 1970, UTC. Every time the server stores or compares is its own, taken
// here: a client's clock is never trusted.
using UnixMillis = std::int64_t;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual UnixMillis now() const = 0;
};

class SystemClock final : public Clock {
 public:
  UnixMillis now() const override;
};

// Set and advanced by tests (the weekly reset, the score check's elapsed time).
class ManualClock final : public Clock {
 public:
  explicit ManualClock(UnixMillis start) : now_(start) {}
  UnixMillis now() const override { return now_.load(); }
  void set(UnixMillis t) { now_.store(t); }
  void advance(UnixMillis by) { now_.fetch_add(by); }

 private:
  std::atomic<UnixMillis> now_;
};

// The Monday 00:00 UTC that begins the week holding `t`.
UnixMillis weekStart(UnixMillis t);
// "2027-01-04" for a time on that day (UTC).
std::string civilDate(UnixMillis t);
// Milliseconds of 00:00 UTC on the given day.
UnixMillis fromCivil(int year, unsigned month, unsigned day);

}  // namespace coinrig::server
