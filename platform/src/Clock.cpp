#include "coinrig/platform/Clock.h"

#include <chrono>
#include <ctime>

namespace coinrig::platform {
namespace {

// 1970-01-01T00:00:00 in ticks since 0001-01-01.
constexpr Ticks kUnixEpochTicks = 621'355'968'000'000'000;

using TickDuration = std::chrono::duration<Ticks, std::ratio<1, kTicksPerSecond>>;

// The zone's offset from UTC at `utc`, daylight saving included.
Ticks localOffsetAt(DateTime utc) {
  const Ticks sinceEpoch = utc.ticks - kUnixEpochTicks;
  Ticks wholeSeconds = sinceEpoch / kTicksPerSecond;
  if (sinceEpoch % kTicksPerSecond < 0) --wholeSeconds;
  const auto seconds = static_cast<std::time_t>(wholeSeconds);
  // localtime_r need not reread the zone; tzset makes a zone change during play count.
  tzset();
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return 0;
  return static_cast<Ticks>(local.tm_gmtoff) * kTicksPerSecond;
}

}  // namespace

Ticks localZoneOffset(DateTime local) {
  // The offset at the local time read as UTC is off by at most the change it straddles;
  // a second look from the corrected instant settles it.
  const Ticks guess = localOffsetAt(local);
  return localOffsetAt(DateTime{local.ticks - guess});
}

DateTime SystemClock::utcNow() const {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return DateTime{kUnixEpochTicks +
                  std::chrono::duration_cast<TickDuration>(sinceEpoch).count()};
}

DateTime SystemClock::localNow() const {
  const DateTime utc = utcNow();
  return DateTime{utc.ticks + localOffsetAt(utc)};
}

ManualClock::ManualClock(DateTime localStart, Ticks utcOffset)
    : local_(localStart), utcOffset_(utcOffset) {}

}  // namespace coinrig::platform
