// The time away over clock faults: a change of time zone between two launches pays exactly
// the time that passed, and a clock moved by a century neither wraps nor reads as tampering;
// a true rollback of the UTC clock still warns.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "BoostScript.h"
#include "coinrig/platform/Clock.h"

namespace coinrig::app {
namespace {

using nlohmann::json;
using platform::DateTime;

using Zone = platform::test::ZoneOverride;

// Launch, let the payout decision and the first stamp happen, close again.
const std::string kVisit = "launch main\nadvance 0.2\nquit\n";
const std::string kLook = "launch main\nadvance 0.2\ninspect OfflineIncome\nelement offline_coins\nprefs\n";

std::int64_t seconds(DateTime when) { return when.ticks / platform::kTicksPerSecond; }

TEST(OfflineClock, AChangeOfTimeZoneBetweenLaunchesPaysExactlyTheTimeThatPassed) {
  struct Case {
    const char* fromZone;
    const char* leftAt;  // local time of the first visit
    const char* toZone;
    const char* backAt;  // local time of the second launch
    std::int64_t away;   // seconds that passed
    const char* shown;   // the panel's figure, 2 coins a second
  };
  const Case cases[] = {
      {"UTC0", "2026-06-01T12:00:00", "JST-9", "2026-06-01T22:00:00", 3600, "7200 Coins"},  // flown east
      {"JST-9", "2026-06-01T21:00:00", "UTC0", "2026-06-01T12:30:00", 1800, "3600 Coins"},  // flown west
      // Summer time ends between the launches: 1 h 40 min on the local clock, 2 h 40 min passed.
      {"CET-1CEST,M3.5.0,M10.5.0/3", "2026-10-25T01:30:00", "CET-1CEST,M3.5.0,M10.5.0/3",
       "2026-10-25T03:10:00", 9600, "1.920E4 Coins"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fromZone + std::string(" -> ") + c.toZone);
    ScriptHarness harness;
    writeTwoCoinsPerSecondOffline(harness);
    {
      Zone zone(c.fromZone);
      ASSERT_EQ(harness.run(std::string("clock set ") + c.leftAt + "\n" + kVisit).status, 0);
    }
    Zone zone(c.toZone);
    auto r = harness.run(std::string("clock set ") + c.backAt + "\n" + kLook);
    ASSERT_EQ(r.status, 0) << r.lines.back();
    const json& offline = fields(r, "OfflineIncome");
    EXPECT_EQ(offline["timeDiff"], c.away);
    EXPECT_EQ(offline["scoreToAdd"], 2 * c.away);
    EXPECT_EQ(offline["cheat"], false);
    EXPECT_EQ(r.out("element offline_coins")["text"], c.shown);
    // "lastOn" keeps its local 32-bit stamp; ours holds UTC seconds in full.
    DateTime back;
    ASSERT_TRUE(DateTime::parseIso(c.backAt, back));
    EXPECT_EQ(r.out("prefs")["prefs"]["lastOn"], stampOf(back));
    EXPECT_EQ(r.out("prefs")["prefs"].value("warning", 0), 0);
  }
}

TEST(OfflineClock, ACenturyForwardPaysInFullAndACenturyBackIsARollback) {
  ScriptHarness harness;
  writeTwoCoinsPerSecondOffline(harness);
  Zone zone("UTC0");
  ASSERT_EQ(harness.run("clock set 2026-06-01T12:00:00\n" + kVisit).status, 0);
  auto r = harness.run("clock set 2126-06-01T12:00:00\n" + kLook);
  ASSERT_EQ(r.status, 0) << r.lines.back();
  const std::int64_t century = seconds(DateTime::fromCivil(2126, 6, 1, 12)) - seconds(DateTime::fromCivil(2026, 6, 1, 12));
  ASSERT_GT(century, std::numeric_limits<std::int32_t>::max());  // past what 32-bit stamps tell apart
  EXPECT_EQ(fields(r, "OfflineIncome")["timeDiff"], century);
  EXPECT_EQ(fields(r, "OfflineIncome")["scoreToAdd"], 2.0 * static_cast<double>(century));
  EXPECT_EQ(fields(r, "OfflineIncome")["cheat"], false);
  EXPECT_EQ(r.out("prefs")["prefs"]["lastOnUtc"], std::to_string(seconds(DateTime::fromCivil(2126, 6, 1, 12))));

  r = harness.run("quit\nclock set 2026-06-01T12:00:00\n" + kLook);
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, "OfflineIncome")["cheat"], true);
  EXPECT_EQ(fields(r, "OfflineIncome")["scoreToAdd"], 0);
  EXPECT_EQ(r.out("element offline_coins")["text"], "CHEATER! ONLY WARNING!");
}

// A script's minute runs on no host clock: the next process starts where the last one
// stopped, so the game neither sees a clock set back nor spends the player's one warning.
TEST(OfflineClock, ARunAfterOneThatAdvancedAMinuteDoesNotSeeTheClockGoBack) {
  ScriptHarness harness;
  writeTwoCoinsPerSecondOffline(harness);
  auto first = harness.run("launch main\nadvance 60\nprefs\nquit\n");
  ASSERT_EQ(first.status, 0) << first.lines.back();
  const std::int64_t left = std::stoll(first.out("prefs")["prefs"]["lastOnUtc"].get<std::string>());
  auto r = harness.run(kLook);
  ASSERT_EQ(r.status, 0) << r.lines.back();
  const json& offline = fields(r, "OfflineIncome");
  EXPECT_EQ(offline["cheat"], false);
  EXPECT_GE(offline["timeDiff"], 0);
  EXPECT_LT(offline["timeDiff"], 60);
  EXPECT_EQ(r.out("prefs")["prefs"].value("warning", 0), 0);
  EXPECT_GE(std::stoll(r.out("prefs")["prefs"]["lastOnUtc"].get<std::string>()), left);
}

TEST(OfflineClock, ADamagedUtcStampFallsBackToTheLocalOneWithALogLine) {
  ScriptHarness harness;
  writeTwoCoinsPerSecondOffline(harness);
  writePrefs(harness, {{"lastOn", stampOf(DateTime::fromCivil(2026, 6, 1, 12))}, {"lastOnUtc", "soon"}});
  auto r = harness.run("clock set 2026-06-01T13:00:00\n" + kLook + "log\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, "OfflineIncome")["timeDiff"], 3600);
  EXPECT_EQ(linesStarting(r.out("log"), "Preference \"lastOnUtc\" is not a time stamp").size(), 1u);
}

// "lastOnUtc" counts only beside the "lastOn" it was written with: a build without it, or a
// store put together from two, leaves it beside another one, a day old here.
TEST(OfflineClock, AUtcStampWrittenWithAnotherLocalStampGivesWayToTheLocalOne) {
  const Zone zone("UTC0");
  const DateTime now = DateTime::fromCivil(2026, 6, 1, 13);
  const DateTime dayBefore = DateTime::fromCivil(2026, 5, 31, 13);
  struct Case {
    const char* what;
    json writtenWith;  // "lastOnUtcFor"; null: absent (written before the pair was kept)
    int timeDiff;
  };
  const std::int32_t lastOn = stampOf(DateTime::fromCivil(2026, 6, 1, 12, 58, 20));
  for (const Case& c : {Case{"another lastOn", stampOf(dayBefore), 100}, Case{"its own lastOn", lastOn, 86400},
                        Case{"no pair", nullptr, 86400}}) {
    SCOPED_TRACE(c.what);
    ScriptHarness harness;
    writeTwoCoinsPerSecondOffline(harness);
    json prefs = {{"lastOn", lastOn}, {"lastOnUtc", std::to_string(seconds(dayBefore))}};
    if (!c.writtenWith.is_null()) prefs["lastOnUtcFor"] = c.writtenWith;
    writePrefs(harness, prefs);
    auto r = harness.run("clock set 2026-06-01T13:00:00\n" + kLook + "log\n");
    ASSERT_EQ(r.status, 0) << r.lines.back();
    EXPECT_EQ(fields(r, "OfflineIncome")["timeDiff"], c.timeDiff);
    EXPECT_EQ(linesStarting(r.out("log"), "Preference \"lastOn\" changed since \"lastOnUtc\" was written").size(),
              c.timeDiff == 100 ? 1u : 0u);
    // Written again as a pair.
    const json& stored = r.out("prefs")["prefs"];
    EXPECT_EQ(stored["lastOnUtcFor"], stored["lastOn"]);
    EXPECT_EQ(stored["lastOn"], stampOf(now));
  }
}

// The next run starts no earlier than the UTC stamp only when the game counts that stamp: one
// a day ahead beside its own "lastOn" moves the clock that day on; beside another "lastOn" it
// moves nothing, and the time away is the 100 s since "lastOn".
TEST(OfflineClock, ARunStartsNoEarlierThanOnlyAUtcStampTheGameCounts) {
  const Zone zone("UTC0");
  const DateTime now = platform::SystemClock().utcNow();
  const DateTime before{now.ticks - 100 * platform::kTicksPerSecond};
  const DateTime dayAhead{now.ticks + 86400 * platform::kTicksPerSecond};
  struct Case {
    const char* what;
    std::int32_t writtenWith;  // "lastOnUtcFor"
    std::int64_t leastAway;    // the run takes a few seconds more
  };
  for (const Case& c : {Case{"its own lastOn", stampOf(before), 0}, Case{"another lastOn", stampOf(dayAhead), 100}}) {
    SCOPED_TRACE(c.what);
    ScriptHarness harness;
    writeTwoCoinsPerSecondOffline(harness);
    writePrefs(harness, {{"lastOn", stampOf(before)},
                         {"lastOnUtc", std::to_string(seconds(dayAhead))},
                         {"lastOnUtcFor", c.writtenWith}});
    auto r = harness.run(kLook);
    ASSERT_EQ(r.status, 0) << r.lines.back();
    const json& offline = fields(r, "OfflineIncome");
    EXPECT_EQ(offline["cheat"], false);
    EXPECT_GE(offline["timeDiff"], c.leastAway);
    EXPECT_LT(offline["timeDiff"], c.leastAway + 60);
  }
}

}  // namespace
}  // namespace coinrig::app
