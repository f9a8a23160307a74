/*
 * Compares SystemClock with the C library's time and with fixed time zones, then checks
 * ManualClock's arithmetic exactly. Real time moves between two readings, so the SystemClock tests
 * allow up to a second of slack.
 */
#include "coinrig/platform/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "TestSupport.h"

namespace coinrig::platform {
namespace {

// Tick count at 1970-01-01 00:00 UTC, added to time_t seconds to compare them with ticks.
constexpr Ticks kUnixEpoch = 621'355'968'000'000'000;

using test::ZoneOverride;

TEST(SystemClock, UtcAgreesWithTheCLibrary) {
  const SystemClock clock;
  const std::time_t before = std::time(nullptr);
  const DateTime utc = clock.utcNow();
  const std::time_t after = std::time(nullptr);
  EXPECT_GE(utc.ticks, kUnixEpoch + before * kTicksPerSecond);
  // time() drops fractions: a clock at 100.7 s still gives after = 100, hence the extra second.
  EXPECT_LT(utc.ticks, kUnixEpoch + (after + 1) * kTicksPerSecond);
}

TEST(SystemClock, LocalTimeFollowsTheZone) {
  const struct {
    const char* zone;
    Ticks offset;
  } cases[] = {
      {"UTC0", 0},
      {"XST-3", 3 * 3600 * kTicksPerSecond},  // POSIX signs: 3 hours east of Greenwich
      {"YST+5:30", -(5 * 3600 + 1800) * kTicksPerSecond},
  };
  // Built before any zone is set, so localNow must follow the zone in force at the call.
  const SystemClock clock;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    const ZoneOverride zone(c.zone);
    const Ticks utc = clock.utcNow().ticks;
    const Ticks local = clock.localNow().ticks;
    EXPECT_NEAR(static_cast<double>(local - utc - c.offset), 0.0,
                static_cast<double>(kTicksPerSecond));
  }
}

TEST(ManualClock, MovesOnlyWhenToldAndKeepsItsOffset) {
  const DateTime start = DateTime::fromCivil(2025, 1, 1, 12, 0, 0);
  const Ticks offset = 2 * 3600 * kTicksPerSecond;
  // The start is local time, so UTC is 12:00 minus 2 hours, 10:00.
  ManualClock clock(start, offset);
  EXPECT_EQ(clock.localNow(), start);
  EXPECT_EQ(clock.utcNow(), DateTime::fromCivil(2025, 1, 1, 10, 0, 0));

  clock.advance(-90 * kTicksPerSecond);
  EXPECT_EQ(clock.localNow(), DateTime::fromCivil(2025, 1, 1, 11, 58, 30));
  EXPECT_EQ(clock.utcNow(), DateTime::fromCivil(2025, 1, 1, 9, 58, 30));

  // set takes local time too: midnight on 5 May is 22:00 UTC on 4 May.
  clock.set(DateTime::fromCivil(2030, 5, 5));
  EXPECT_EQ(clock.utcNow(), DateTime::fromCivil(2030, 5, 4, 22, 0, 0));
}

}  // namespace
}  // namespace coinrig::platform
