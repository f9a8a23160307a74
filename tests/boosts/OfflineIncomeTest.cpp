// Offline income over real quits and launches: the clock stamp in "lastOn", the payout, the
// rollback warning and the negative payouts, the doubling ad and the stamp refresh.

#include <gtest/gtest.h>

#include "BoostScript.h"

namespace coinrig::app {
namespace {

using nlohmann::json;
using platform::DateTime;

// Made on use: the calendar code belongs to another translation unit's start-up.
DateTime noon() { return DateTime::fromCivil(2026, 6, 1, 12, 0, 0); }
// Names the same instant as noon(), so a stored stamp can be compared with stampOf(noon()); the
// two must change together. It has to come before the first launch, because the payout decision
// reads the clock.
const std::string kSetNoon = "clock set 2026-06-01T12:00:00\n";
// Launch, let the payout decision and the first stamp happen, close again.
const std::string kVisit = "launch main\nadvance 0.2\nquit\n";
// A launch that stops right after the payout decision and the first stamp.
const std::string kLook = "launch main\nadvance 0.2\ninspect OfflineIncome\nelement offline_panel\n"
                          "element offline_coins\nelement offline_percent\nelement offline_time\n"
                          "element offline_double\n";

// No earlier visit runs here, so "lastOn" is absent at launch and the time away reads 0 instead of
// a difference against nothing. The stamp equals noon exactly although 0.2 s have been played,
// since stamps count whole seconds.
TEST(OfflineIncome, FirstLaunchShowsNoPanelAndStoresTheCreationStamp) {
  ScriptHarness harness;
  writeTwoCoinsPerSecondOffline(harness);
  auto r = harness.run(kSetNoon + kLook + "prefs\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, "OfflineIncome")["timeDiff"], 0);
  EXPECT_EQ(fields(r, "OfflineIncome")["scoreToAdd"], 0);
  EXPECT_EQ(r.out("element offline_panel")["shown"], false);
  EXPECT_EQ(r.out("prefs")["prefs"]["lastOn"], stampOf(noon()));
}

// Each case gets its own harness, so no stamp or coins leak from one to the next. At 2 coins a
// second, 5000 s pay 10000 coins, just enough for the scientific form. The same 5000 s are 1 h 23
// min 20 s, and from an hour up the panel drops the seconds.
TEST(OfflineIncome, TimeAwayIsPaidAtTheOfflineRate) {
  struct Case {
    const char* away;
    double coins;
    const char* label;
    const char* said;  // how long, as the panel says it
  };
  // 2 coins a second; 10000 and more switch to the scientific form.
  const Case cases[] = {
      {"3600", 7200, "7200 Coins", "Away 1 h 00 min"},
      {"5000", 10000, "1.000E4 Coins", "Away 1 h 23 min"},
      {"1", 2, "2 Coins", "Away 1 s"},
      {"754", 1508, "1508 Coins", "Away 12 min 34 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.away);
    ScriptHarness harness;
    writeTwoCoinsPerSecondOffline(harness);
    // The first visit leaves the stamp, the clock moves while the game is closed, and the second
    // launch measures the gap. The two launches play 0.4 s between them, too little to reach the
    // next whole second, so the difference stays exactly the shift.
    auto r = harness.run(kSetNoon + kVisit + "clock shift " + c.away + "\n" + kLook +
                         "inspect Score\ntap offline_collect\ninspect Score\nelement offline_panel\n");
    ASSERT_EQ(r.status, 0) << r.lines.back();
    const json& offline = fields(r, "OfflineIncome");
    EXPECT_EQ(offline["timeDiff"], std::stoi(c.away));
    EXPECT_EQ(offline["scoreToAdd"], c.coins);
    EXPECT_EQ(r.out("element offline_panel")["shown"], true);
    EXPECT_EQ(r.out("element offline_coins")["text"], c.label);
    EXPECT_EQ(r.out("element offline_percent")["text"], "10% OF OFFLINE");
    EXPECT_EQ(r.out("element offline_time")["text"], c.said);
    EXPECT_EQ(r.out("element offline_double")["shown"], true);
    // No advance stands between the two inspections, so no mining tick mixes in and the difference
    // is the collected payout alone.
    EXPECT_EQ(fields(r, "Score", 1)["score"].get<double>() - fields(r, "Score")["score"].get<double>(), c.coins);
    EXPECT_EQ(r.out("element offline_panel", 1)["shown"], false);  // collecting closes the panel
  }
}

// The offline share is a sum of single-precision steps and can miss 100 by a hair. The label must
// still read the whole number, neither 99% nor a string of decimals.
TEST(OfflineIncome, TheShareReadsAsBoughtNotAsTheFloatsAddUp) {
  ScriptHarness harness;
  writeTwoCoinsPerSecondOffline(harness);
  persistence::PSUShopData psu;
  psu.bought = persistence::BoolArray(17, true);  // every power supply: the whole share
  writeRecord(harness, psu);
  auto r = harness.run(kSetNoon + kVisit + "clock shift 60\n" + kLook + "inspect Score\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  // Guards the case itself: if the steps ever added up to exactly 100, the label check below would
  // pass without testing any rounding.
  EXPECT_NE(fields(r, "Score")["offlinePercent"].get<float>() * 100.0f, 100.0f) << "the sum is not exact";
  EXPECT_EQ(r.out("element offline_percent")["text"], "100% OF OFFLINE");
}

// Both launches fall inside 12:00:00, the second one deciding some 0.1 s after the first began.
// Whole-second stamps then differ by 0, and a difference of 0 must not open an empty panel.
TEST(OfflineIncome, RestartWithinTheSameSecondShowsNothing) {
  ScriptHarness harness;
  writeTwoCoinsPerSecondOffline(harness);
  auto r = harness.run(kSetNoon + "launch main\nadvance 0.1\nquit\n" + kLook);
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, "OfflineIncome")["timeDiff"], 0);
  EXPECT_EQ(r.out("element offline_panel")["shown"], false);
}

TEST(OfflineIncome, WithNoOfflineRateTheTimeAwayIsForfeited) {
  ScriptHarness harness;  // no memory bought: nothing earns while closed
  auto r = harness.run(kSetNoon + kVisit + "clock shift 3600\n" + kLook + "prefs\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, "OfflineIncome")["scoreToAdd"], 0);
  EXPECT_EQ(r.out("element offline_panel")["shown"], false);
  // The stamp moves on to 13:00 although nothing was paid. If it stayed at noon, memory bought
  // later would earn coins for this hour after the fact.
  EXPECT_EQ(r.out("prefs")["prefs"]["lastOn"], stampOf(DateTime{noon().ticks + 3600 * platform::kTicksPerSecond}));
}

// Taken at its word, a stamp of 0 would make the time away equal to the whole current stamp, and
// that number would be turned into coins. It has to behave like a first launch: no payout, no
// panel, and a fresh stamp written.
TEST(OfflineIncome, AStoredStampOfZeroCountsAsNone) {
  ScriptHarness harness;
  writeTwoCoinsPerSecondOffline(harness);
  writePrefs(harness, {{"lastOn", 0}});
  auto r = harness.run(kSetNoon + kLook + "prefs\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, "OfflineIncome")["scoreToAdd"], 0);
  EXPECT_EQ(r.out("element offline_panel")["shown"], false);
  EXPECT_EQ(r.out("prefs")["prefs"]["lastOn"], stampOf(noon()));
}

TEST(OfflineIncome, AFirstRollbackWarnsOnceAndLaterRollbacksCostCoins) {
  ScriptHarness harness;
  writeTwoCoinsPerSecondOffline(harness);
  // Three launches share one directory: the visit stamps noon, the second finds the clock an hour
  // back, the third another 150 s back. The "warning" entry in the prefs carries the memory of the
  // first rollback across the quit.
  auto r = harness.run(kSetNoon + kVisit + "clock shift -3600\n" + kLook + "inspect Score\nprefs\nquit\n" +
                       "clock shift -150\n" + kLook + "inspect Score\ntap offline_collect\ninspect Score\nprefs\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();

  // Index 0 is the look after the first rollback, index 1 the look after the second.
  const json& warned = fields(r, "OfflineIncome");
  EXPECT_EQ(warned["timeDiff"], -3600);
  EXPECT_EQ(warned["scoreToAdd"], 0);
  EXPECT_EQ(warned["cheat"], true);
  EXPECT_EQ(warned["warning"], 1);
  EXPECT_EQ(r.out("element offline_panel")["shown"], true);
  EXPECT_EQ(r.out("element offline_coins")["text"], "CHEATER! ONLY WARNING!");
  EXPECT_EQ(r.out("element offline_percent")["text"], "");  // the percentage is not shown with the warning
  EXPECT_EQ(r.out("element offline_double")["shown"], false) << "nothing paid, nothing to double";
  EXPECT_EQ(r.out("element offline_time")["text"], "");
  EXPECT_EQ(r.out("prefs")["prefs"]["warning"], 1);

  const json& later = fields(r, "OfflineIncome", 1);
  // The gap is -150 and not -3750, which shows that the warned launch stored the turned-back time
  // as its new stamp. At 2 coins a second the charge is 300.
  EXPECT_EQ(later["timeDiff"], -150);
  EXPECT_EQ(later["scoreToAdd"], -300);
  // The flag belongs to the launch that gives the warning, while the stored count is what lasts. A
  // later rollback is charged like any other time difference, with the usual labels.
  EXPECT_EQ(later["cheat"], false);
  EXPECT_EQ(r.out("element offline_panel", 1)["shown"], true);
  EXPECT_EQ(r.out("element offline_coins", 1)["text"], "-300 Coins");
  EXPECT_EQ(r.out("element offline_percent", 1)["text"], "10% OF OFFLINE");
  EXPECT_EQ(r.out("element offline_time", 1)["text"], "Clock set back 2 min 30 s");
  EXPECT_EQ(r.out("element offline_double", 1)["shown"], true);
  // Inspection 0 of Score belongs to the warned launch; 1 and 2 stand on either side of the
  // collecting tap. Collecting a negative payout takes the coins off the balance.
  EXPECT_EQ(fields(r, "Score", 2)["score"].get<double>() - fields(r, "Score", 1)["score"].get<double>(), -300);
  EXPECT_EQ(r.out("prefs", 1)["prefs"]["warning"], 1);  // never a second warning
}

TEST(OfflineIncome, StampsAcrossTheThirtyTwoBitWrapGiveAPositiveDifference) {
  // A local time whose whole seconds since year 1 read -2147483000 in 32 bits.
  const std::int64_t seconds = 14 * (std::int64_t{1} << 32) + (std::int64_t{1} << 32) - 2'147'483'000;
  // The low 32 bits of the seconds are 2^32 - 2147483000 = 2147484296, which reads as -2147483000
  // when signed. The 14 further multiples of 2^32 do not touch those bits.
  const DateTime now{seconds * platform::kTicksPerSecond};
  ASSERT_EQ(stampOf(now), -2'147'483'000);
  ScriptHarness harness;
  writeTwoCoinsPerSecondOffline(harness);
  // This stamp lies 647 s below the largest 32-bit value, and the present one 648 s above the
  // smallest. With the one step over the edge that makes 1296 s. A plain wide subtraction would
  // give -4294966000 and look like a rollback.
  writePrefs(harness, {{"lastOn", 2'147'483'000}});
  auto r = harness.run("clock set " + now.toIso() + "\n" + kLook);
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, "OfflineIncome")["prevTime"], 2'147'483'000);
  EXPECT_EQ(fields(r, "OfflineIncome")["timeDiff"], 1296);
  EXPECT_EQ(fields(r, "OfflineIncome")["scoreToAdd"], 2592);
  EXPECT_EQ(r.out("element offline_coins")["text"], "2592 Coins");
}

// Doubling changes the amount waiting to be collected, 7200 to 14400, while the label keeps the
// text written when the panel opened. The coins reach the balance on collecting, not when the ad
// ends.
TEST(OfflineIncome, TheAdDoublesWhatIsPaidButNotTheLabel) {
  ScriptHarness harness;
  writeTwoCoinsPerSecondOffline(harness);
  // The extra second gives the ad time to load, and the 5 s let it play through to its reward. The
  // log read before the tap empties the log, so the next one holds just the lines of the ad.
  auto r = harness.run(kSetNoon + kVisit + "clock shift 3600\n" + kLook +
                       "advance 1\nlog\ntap offline_double\nadvance 5\ninspect OfflineIncome\nelement offline_coins\nlog\n"
                       // the ad is used up: a second press changes nothing
                       "tap offline_double\nadvance 6\ninspect OfflineIncome\n"
                       "inspect Score\ntap offline_collect\ninspect Score\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, "OfflineIncome", 1)["scoreToAdd"], 14400);
  EXPECT_EQ(r.out("element offline_coins", 1)["text"], "7200 Coins");
  const json& log = r.out("log", 1);
  EXPECT_EQ(linesStarting(log, "HandleRewardedAdRewarded event received for "),
            std::vector<std::string>{"HandleRewardedAdRewarded event received for 1 coins"});
  EXPECT_EQ(linesStarting(log, "score doubled: "), std::vector<std::string>{"score doubled: 14400"});
  // Still 14400 after the second press; another doubling would have made it 28800.
  EXPECT_EQ(fields(r, "OfflineIncome", 2)["scoreToAdd"], 14400);
  EXPECT_EQ(fields(r, "Score", 1)["score"].get<double>() - fields(r, "Score")["score"].get<double>(), 14400);
}

TEST(OfflineIncome, TheStampIsRefreshedEveryFiveSecondsFromJustAfterTheDecision) {
  ScriptHarness harness;
  writeTwoCoinsPerSecondOffline(harness);
  // An hour away, so the decision shows the panel and writes no stamp of its own.
  auto r = harness.run(kSetNoon + kVisit + "clock shift 3600\nlaunch main\nadvance 0.07\nprefs\n"
                       "advance 0.13\nprefs\nadvance 5\nprefs\nadvance 5\nprefs\nelement offline_panel\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  const platform::Ticks second = platform::kTicksPerSecond;
  const DateTime back{noon().ticks + 3600 * second};
  EXPECT_EQ(r.out("prefs")["prefs"]["lastOn"], stampOf(noon()));  // decided, not yet saving
  EXPECT_EQ(r.out("prefs", 1)["prefs"]["lastOn"], stampOf(back));
  EXPECT_EQ(r.out("prefs", 2)["prefs"]["lastOn"], stampOf(DateTime{back.ticks + 5 * second}));
  EXPECT_EQ(r.out("prefs", 3)["prefs"]["lastOn"], stampOf(DateTime{back.ticks + 10 * second}));
  // The panel was never collected, yet the stamps kept moving, so the refresh does not wait for
  // the player.
  EXPECT_EQ(r.out("element offline_panel")["shown"], true);
}

}  // namespace
}  // namespace coinrig::app
