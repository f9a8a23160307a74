#pragma once

#include <cstdint>
#include <string>

namespace coinrig::platform {

// 100-nanosecond ticks: the unit of the device clock and of the frame loop's virtual clock,
// so that moving one moves the other exactly.
using Ticks = std::int64_t;

inline constexpr Ticks kTicksPerSecond = 10'000'000;
inline constexpr Ticks kTicksPerDay = 86'400 * kTicksPerSecond;

// Seconds as a float or double, rounded to the nearest tick (halves away from zero).
// NaN gives 0; values beyond the tick range saturate.
Ticks ticksFromSeconds(double seconds);
double secondsFromTicks(Ticks ticks);

// A calendar date-time, proleptic Gregorian, counted in ticks since 0001-01-01T00:00:00.
struct DateTime {
  Ticks ticks = 0;

  // Fields out of their range roll over into the next larger one (day 32 of January is
  // 1 February); parseIso is the checked way in from text.
  static DateTime fromCivil(int year, int month, int day, int hour = 0, int minute = 0,
                            int second = 0);
  // "YYYY-MM-DDTHH:MM:SS", optionally followed by "." and 1 to 7 digits of a second (what
  // toIso writes); returns false on any malformed or out-of-range text, leaving `out` as is.
  static bool parseIso(const std::string& text, DateTime& out);
  // "YYYY-MM-DDTHH:MM:SS" with ".fffffff" appended only when there are sub-second ticks.
  std::string toIso() const;

  friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

}  // namespace coinrig::platform
