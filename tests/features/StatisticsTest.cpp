// The statistics add up: over a scripted day of three sessions with offline payouts, a
// doubled payout and an overclock, the coins earned are what the balance gained plus what
// was spent, and the file carries the figures from one launch to the next.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "Catalogue.h"
#include "RecordScript.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

const json& inspected(const ScriptHarness::Result& r, const char* component, int nth = 0) {
  for (const json& line : r.lines) {
    if (line.contains("inspect") && line["inspect"] == component && nth-- == 0) return line["fields"];
  }
  static const json none;
  ADD_FAILURE() << "no inspect " << component;
  return none;
}

void expectClose(double actual, double expected, const char* what) {
  EXPECT_NEAR(actual, expected, 1e-9 * std::fabs(expected) + 1e-9) << what;
}

TEST(Statistics, CoinsEarnedOverADayAreTheIncomeTicksAndThePayouts) {
  ScriptHarness harness;
  writeBalance(harness, 1000);
  ScriptOptions options;
  options.syncFiles = false;
  // Each session ends 0.6 s past a whole second of its own: after the statistics have taken
  // the second's tick (at 0.5 s) and before the next tick.
  const auto r = harness.run(
      "clock set 2026-03-01T08:00:00\nlaunch main\nadvance 1\ntap menu_button\ntap cpu_0\n"
      "tap shop_psu\ntap psu_0\ntap shop_cooling\ntap cooling_0\ntap shop_ram\ntap ram1_0\nadvance 600.6\ninspect Statistics\nquit\n"
      // Eight hours away: a payout, doubled by an ad, then an overclock.
      "clock shift 28800\nlaunch main\nadvance 1.5\ninspect OfflineIncome\ntap offline_double\nadvance 6\n"
      "tap offline_collect\ntap overclock_button\nadvance 1.5\ntap overclock_watch\nadvance 6\n"
      "advance 600.6\ninspect Statistics\nquit\n"
      // Another eight hours, collected without the ad.
      "clock shift 28800\nlaunch main\nadvance 2\ninspect OfflineIncome\ntap offline_collect\nadvance 300.6\n"
      "inspect Score\ninspect Statistics\n",
      options);
  ASSERT_EQ(r.status, 0) << r.lines.back();

  const double spent = static_cast<double>(Catalogue("cpu").price(0)) + Catalogue("psu").price(0) +
                       Catalogue("cooling").price(0) + Catalogue("ram1").price(0);
  const double firstPayout = inspected(r, "OfflineIncome", 0)["scoreToAdd"].get<double>();
  const double secondPayout = inspected(r, "OfflineIncome", 1)["scoreToAdd"].get<double>();
  ASSERT_GT(firstPayout, 0);
  ASSERT_GT(secondPayout, 0);
  const json& stats = inspected(r, "Statistics", 2);
  const double balance = inspected(r, "Score")["score"].get<double>();
  expectClose(stats["coinsEarned"].get<double>(), balance - 1000 + spent, "coins earned");
  expectClose(stats["coinsOffline"].get<double>(), 2 * firstPayout + secondPayout, "earned offline");
  EXPECT_GT(stats["coinsOffline"].get<double>(), 0);
  EXPECT_EQ(stats["overclocks"], 1);
  EXPECT_EQ(stats["adsWatched"], 2);
  EXPECT_EQ(stats["purchases"], json::array({1, 0, 1, 1, 1}));
  EXPECT_EQ(stats["started"], "2026-03-01T08:00:00");
  // Played: 601.6 + 615.6 seconds carried over both relaunches, and 302.5 of the last session
  // when the statistics last took stock.
  EXPECT_NEAR(stats["timePlayed"].get<double>(), 1519.7, 0.05);
  // The overclock's second paid 1.5 times the rig's rate: the best second of the day.
  EXPECT_GT(stats["bestPerSecond"].get<double>(), inspected(r, "Statistics", 0)["bestPerSecond"].get<double>());
}

TEST(Statistics, AMissingOrDamagedFileStartsFromZeroWithALogLine) {
  for (const char* contents : {"", "{\"timePlayed\": \"a while\"}", "{broken"}) {
    ScriptHarness harness;
    const bool missing = *contents == '\0';
    if (!missing) std::ofstream(harness.dir() / "stats.json") << contents;
    const auto r = harness.run(
        "clock set 2026-04-01T12:00:00\nlaunch main\nadvance 0.6\ninspect Statistics\ninspect Score\nlog\nquit\n");
    ASSERT_EQ(r.status, 0) << r.lines.back();
    const json& stats = r.lines[0]["fields"];
    EXPECT_NEAR(stats["timePlayed"].get<double>(), 0.5, 0.05) << contents;
    EXPECT_EQ(stats["coinsEarned"], r.lines[1]["fields"]["score"]) << "only the first tick, from zero: " << contents;
    EXPECT_EQ(stats["started"], "2026-04-01T12:00:00");
    const std::string log = r.lines[2]["log"].dump();
    EXPECT_NE(log.find(missing ? "Statistics file not found" : "Statistics file"), std::string::npos) << log;
    if (!missing) {
      EXPECT_NE(log.find("is damaged"), std::string::npos) << log;
      EXPECT_TRUE(std::filesystem::exists(harness.dir() / "stats.json.corrupt"));
    }
  }
}

TEST(Statistics, ThePanelOpensFromTheMainMenuAndShowsTheFigures) {
  ScriptHarness harness;
  const auto r = harness.run(
      "clock set 2026-05-02T12:00:00\nlaunch main\nadvance 3\ntap menu_button\ntap stats_button\nelement stats_panel\n"
      "element stats_text\ntap stats_close\nelement stats_panel\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_TRUE(r.lines[0]["shown"].get<bool>());
  const std::string text = r.lines[1]["text"].get<std::string>();
  for (const char* part : {"Time played: 0h 00m 03s", "Coins earned: ", "Earned offline: 0.0", "Best income: ",
                           "Purchases: CPU 0", "Overclocks: 0", "Ads watched: 0", "Rig started: 2026-05-02"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
  }
  EXPECT_FALSE(r.lines[2]["shown"].get<bool>());
}

}  // namespace
}  // namespace coinrig::app
