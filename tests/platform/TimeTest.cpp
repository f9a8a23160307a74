/*
 * Checks the conversions between calendar fields, ISO text, seconds and tick counts, where a tick
 * is 100 ns and tick 0 is midnight on 1 January of year 1. One table of dates drives both
 * fromCivil and the text round trip, so the two are held to the same expected numbers. Later tests
 * use fromCivil to build their base values, so a failure there can make them fail as well. No
 * state is shared between tests, and they can run in any order.
 */
#include "coinrig/platform/Time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace coinrig::platform {
namespace {

// One instant in three forms that must agree. For example, 0001-12-31 is 364 days after the start,
// and 364 * 864'000'000'000 gives its 314'496'000'000'000 ticks.
struct CivilCase {
  int year, month, day, hour, minute, second;
  Ticks ticks;
  // Doubles as the failure label and the exact text expected from toIso, so a row must fall on a
  // whole second and carry no fraction.
  const char* iso;
};

// Expected ticks come from an independent calendar (ordinal days of the proleptic
// Gregorian calendar), not from this code.
const CivilCase kCivilCases[] = {
    {1, 1, 1, 0, 0, 0, 0, "0001-01-01T00:00:00"},
    {1, 12, 31, 0, 0, 0, 314'496'000'000'000, "0001-12-31T00:00:00"},
    {1600, 2, 29, 23, 59, 59, 504'646'847'990'000'000, "1600-02-29T23:59:59"},
    {1900, 3, 1, 0, 0, 0, 599'317'056'000'000'000, "1900-03-01T00:00:00"},
    {1970, 1, 1, 0, 0, 0, 621'355'968'000'000'000, "1970-01-01T00:00:00"},
    {2000, 2, 29, 12, 30, 15, 630'874'242'150'000'000, "2000-02-29T12:30:15"},
    {2024, 12, 31, 23, 59, 59, 638'712'863'990'000'000, "2024-12-31T23:59:59"},
    {2025, 1, 1, 0, 0, 0, 638'712'864'000'000'000, "2025-01-01T00:00:00"},
    {2026, 12, 22, 20, 0, 0, 639'335'664'000'000'000, "2026-12-22T20:00:00"},
    {9999, 12, 31, 23, 59, 59, 3'155'378'975'990'000'000, "9999-12-31T23:59:59"},
};

TEST(DateTime, FromCivilCountsTicksSinceYearOne) {
  for (const CivilCase& c : kCivilCases) {
    SCOPED_TRACE(c.iso);
    EXPECT_EQ(DateTime::fromCivil(c.year, c.month, c.day, c.hour, c.minute, c.second).ticks,
              c.ticks);
  }
}

TEST(DateTime, LastOnStampOfNewYear2025) {
  // The offline clock keeps whole seconds cut to 32 bits.
  const Ticks ticks = DateTime::fromCivil(2025, 1, 1).ticks;
  const std::int64_t seconds = ticks / kTicksPerSecond;
  EXPECT_EQ(seconds, 63'871'286'400);
  // Going through uint32_t keeps the low 32 bits: 63'871'286'400 less 14 * 2^32 is 3'741'744'256,
  // which reads as -553'223'040 once signed.
  EXPECT_EQ(static_cast<std::int32_t>(static_cast<std::uint32_t>(seconds)), -553'223'040);
}

TEST(DateTime, FromCivilRollsOverfullFieldsIntoTheNext) {
  EXPECT_EQ(DateTime::fromCivil(2025, 1, 32), DateTime::fromCivil(2025, 2, 1));
  EXPECT_EQ(DateTime::fromCivil(2024, 13, 1), DateTime::fromCivil(2025, 1, 1));
  EXPECT_EQ(DateTime::fromCivil(2025, 0, 1), DateTime::fromCivil(2024, 12, 1));
  // Fields also borrow downwards: second -1 steps back over midnight and the month end, to 28
  // February because 2025 is not a leap year.
  EXPECT_EQ(DateTime::fromCivil(2025, 3, 1, 0, 0, -1), DateTime::fromCivil(2025, 2, 28, 23, 59, 59));
}

TEST(DateTime, IsoTextRoundTrips) {
  for (const CivilCase& c : kCivilCases) {
    SCOPED_TRACE(c.iso);
    EXPECT_EQ(DateTime{c.ticks}.toIso(), c.iso);
    // No row expects -1, so a parse that reported success without writing would show, even on the
    // first row, whose ticks are 0.
    DateTime parsed{-1};
    ASSERT_TRUE(DateTime::parseIso(c.iso, parsed));
    EXPECT_EQ(parsed.ticks, c.ticks);
  }
}

TEST(DateTime, SubSecondTicksAppearOnlyWhenPresent) {
  // A fraction is printed with all seven digits, zeros included, so half a second reads .5000000
  // and not .5.
  EXPECT_EQ(DateTime{1}.toIso(), "0001-01-01T00:00:00.0000001");
  EXPECT_EQ(DateTime{kTicksPerDay - 1}.toIso(), "0001-01-01T23:59:59.9999999");
  const Ticks base = DateTime::fromCivil(2025, 6, 1, 8, 0, 0).ticks;
  EXPECT_EQ(DateTime{base + 5'000'000}.toIso(), "2025-06-01T08:00:00.5000000");
}

TEST(DateTime, ParsesFractionsOfOneToSevenDigits) {
  const Ticks base = DateTime::fromCivil(2025, 6, 1, 8, 0, 0).ticks;
  const struct {
    const char* text;
    // Digits count from the left, as if padded with zeros to seven places: "25" becomes 2500000
    // ticks, not 25.
    Ticks fraction;
  } cases[] = {
      {"2025-06-01T08:00:00.5", 5'000'000},
      {"2025-06-01T08:00:00.25", 2'500'000},
      {"2025-06-01T08:00:00.0000001", 1},
      {"2025-06-01T08:00:00.9999999", 9'999'999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    DateTime parsed;
    ASSERT_TRUE(DateTime::parseIso(c.text, parsed));
    EXPECT_EQ(parsed.ticks, base + c.fraction);
  }
}

TEST(DateTime, RejectsMalformedOrOutOfRangeText) {
  // Several entries keep the full 19 characters, such as the one with "T0:00:000" or a leading
  // sign, so a length check alone cannot reject them.
  const char* const cases[] = {
      "",
      "2025-01-01",
      "2025-01-01T00:00",
      "2025-13-01T00:00:00",  // month 13
      "2025-00-01T00:00:00",
      "2025-01-00T00:00:00",
      "2025-01-32T00:00:00",
      "2025-02-29T00:00:00",  // not a leap year
      "1900-02-29T00:00:00",  // centuries are not, unless divisible by 400
      "2024-02-30T00:00:00",
      "2025-04-31T00:00:00",
      "0000-01-01T00:00:00",  // there is no year 0
      "2025-01-01T24:00:00",
      "2025-01-01T23:60:00",
      "2025-01-01T23:59:60",
      "2025-01-01 00:00:00",  // space instead of T
      "2025/01/01T00:00:00",
      "2025-1-01T00:00:00",
      "2025-01-01T0:00:000",
      "+025-01-01T00:00:00",
      "-025-01-01T00:00:00",
      "2o25-01-01T00:00:00",
      "2025-01-01T00:00:0x",
      " 2025-01-01T00:00:00",
      "2025-01-01T00:00:00 ",
      "2025-01-01T00:00:00Z",
      "2025-01-01T00:00:00.",
      "2025-01-01T00:00:00.12345678",  // more than a tick's worth of digits
      "2025-01-01T00:00:00.1a",
      "2025-01-01T00:00:00,5",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    DateTime out{42};
    EXPECT_FALSE(DateTime::parseIso(text, out));
    EXPECT_EQ(out.ticks, 42) << "a failed parse must leave the output alone";
  }
}

TEST(DateTime, AcceptsLeapDaysOfLeapYears) {
  // Covers a plain fourth year, a century divisible by 400, and year 4, the first leap year in
  // range.
  for (const char* text : {"2024-02-29T00:00:00", "2000-02-29T00:00:00", "0004-02-29T00:00:00"}) {
    SCOPED_TRACE(text);
    DateTime out;
    EXPECT_TRUE(DateTime::parseIso(text, out));
  }
}

TEST(DateTime, ToIsoOfEveryDayMatchesFromCivil) {
  // Walks two leap cycles day by day, so every month end and leap rule is crossed.
  DateTime parsed;
  for (int year = 1896; year <= 1904; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 31; ++day) {
        const std::string text = [&] {
          char buffer[32];
          // Zero padding matters because the parser refuses one-digit fields. The hour, minute and
          // second differ so that swapped fields would show.
          std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT06:07:08", year, month, day);
          return std::string(buffer);
        }();
        // Each month is offered 31 days, and parseIso drops the impossible ones, such as
        // 1900-02-29.
        if (!DateTime::parseIso(text, parsed)) continue;
        EXPECT_EQ(parsed, DateTime::fromCivil(year, month, day, 6, 7, 8)) << text;
        EXPECT_EQ(parsed.toIso(), text);
      }
    }
  }
}

TEST(Ticks, FromSecondsRoundsToTheNearestTick) {
  // The values tell rounding from its neighbours: 1.6 ticks must give 2 and -1.6 must give -2,
  // where truncation gives 1 and -1. The float 0.1 is about 1'000'000.015 ticks, which rounding up
  // would turn into 1'000'001.
  const struct {
    double seconds;
    Ticks ticks;
  } cases[] = {
      {0.0, 0},
      {1.0, 10'000'000},
      {0.02, 200'000},
      {-1.25, -12'500'000},
      {0.00000014, 1},
      {0.00000016, 2},
      {-0.00000016, -2},
      {static_cast<double>(0.1f), 1'000'000},  // a float's 0.1 is a hair above
      {86'400.0, kTicksPerDay},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(ticksFromSeconds(c.seconds), c.ticks);
  }
}

TEST(Ticks, FromSecondsSaturatesAndIgnoresNaN) {
  EXPECT_EQ(ticksFromSeconds(std::nan("")), 0);
  // Converting a double outside the range of Ticks to an integer is undefined in C++, so the
  // limits have to be applied before the cast.
  EXPECT_EQ(ticksFromSeconds(1e300), std::numeric_limits<Ticks>::max());
  EXPECT_EQ(ticksFromSeconds(-1e300), std::numeric_limits<Ticks>::min());
  EXPECT_EQ(ticksFromSeconds(std::numeric_limits<double>::infinity()),
            std::numeric_limits<Ticks>::max());
}

TEST(Ticks, SecondsFromTicks) {
  EXPECT_DOUBLE_EQ(secondsFromTicks(15'000'000), 1.5);
  EXPECT_DOUBLE_EQ(secondsFromTicks(-kTicksPerDay), -86'400.0);
}

}  // namespace
}  // namespace coinrig::platform
