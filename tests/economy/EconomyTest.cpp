// The coin ledger, played through `coinrig script` on the real screen.

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "RecordScript.h"
#include "nrbf/SnapshotRecords.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

// Plants a saved balance directly in the harness's directory, so it must run before the launch
// that is to load it. Binary mode keeps the encoded bytes from being altered by newline
// translation on platforms that do that.
void writeScore(const ScriptHarness& harness, double score, double highscore) {
  const auto bytes = persistence::encodeRecord(persistence::ScoreData{score, highscore});
  std::ofstream out(harness.dir() / "score.data", std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

double scoreOf(const json& inspect) { return inspect["fields"]["score"].get<double>(); }

// The first tick runs before the label refresh in the same frame, so it pays on the starting rate
// of 1, while the inspection afterwards already shows 4. The second tick pays on that 4.
TEST(Economy, TheFirstTickAddsPointEightAndLaterTicksPayTheFormulaLessHeat) {
  ScriptHarness harness;
  auto r = harness.run("launch main\nframes 1\ninspect Score\nadvance 1\ninspect Score\ninspect SystemHeat\n");
  ASSERT_EQ(r.status, 0);
  // Before the first label refresh the base rate is 1: 1 - 1 x 20 / 100.
  EXPECT_EQ(scoreOf(r.out("inspect Score")), static_cast<double>(0.8f));
  EXPECT_EQ(r.out("inspect Score")["fields"]["perSecond"], 4);
  // The second tick, at 1 s, sees the heat of the aggregation at 0.9 s.
  const float heat = r.out("inspect SystemHeat")["fields"]["systemHeat"].get<float>();
  // Written in float and in this order because the result is compared exactly. With a heat of 5,
  // say, it gives 4 x -0.05 + 4 = 3.8 coins.
  const float increment = 4.0f * (heat / -100.0f) + 1.0f * (0.0f + 0.0f + 0.0f + 0.0f + 4.0f);
  EXPECT_EQ(scoreOf(r.out("inspect Score", 1)), static_cast<double>(0.8f) + static_cast<double>(increment));
}

// The balance is a double but each increment is worked out in float. Doing the sum in double would
// drift from it at once: 0.8f widened is about 0.8000000119, not 0.8.
TEST(Economy, TheIncrementIsComputedInSinglePrecisionAndWidenedOnce) {
  ScriptHarness harness;
  auto r = harness.run("launch main\nadvance 1\ninspect SystemHeat\ninspect Score\n");
  const float heat = r.out("inspect SystemHeat")["fields"]["systemHeat"].get<float>();
  const double asFloat = static_cast<double>(0.8f) +
                         static_cast<double>(4.0f * (heat / -100.0f) + 4.0f);
  const double asDouble = 0.8 + (4.0 * (static_cast<double>(heat) / -100.0) + 4.0);
  ASSERT_NE(asFloat, asDouble);  // the case shows the difference
  EXPECT_EQ(scoreOf(r.out("inspect Score")), asFloat);
}

// At a heat of 100 the heat term is 4 x -1 and cancels the rate of 4. The heat may read above 100,
// and even then the balance must stand still and not shrink.
TEST(Economy, AtFullSystemHeatTheBalanceFreezesAndTheRateReadsZero) {
  ScriptHarness harness;
  // Nothing cooled: the processor reaches 100 after about 27 s and stays there.
  auto r = harness.run("launch main\nadvance 30\ninspect Score\nadvance 5\ninspect Score\ninspect SystemHeat\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_GE(r.out("inspect SystemHeat")["fields"]["systemHeat"].get<double>(), 100.0);
  EXPECT_EQ(scoreOf(r.out("inspect Score")), scoreOf(r.out("inspect Score", 1)));
  EXPECT_EQ(r.out("inspect Score", 1)["fields"]["perSec"]["text"], "0.0/S");
}

// The pattern is chosen by the balance itself, not by its rounded text. 9999.96 is below 10000 and
// keeps one decimal, which rounds it up to "10000.0" instead of switching to the scientific form.
TEST(Economy, ABalanceJustUnderTenThousandRoundsUpInTheNormalPattern) {
  ScriptHarness harness;
  // The first tick adds 0.8, bringing the balance to 9999.96 before the first refresh.
  writeScore(harness, 9999.16, 9999.16);
  auto r = harness.run("launch main\nframes 1\ninspect Score\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_NEAR(scoreOf(r.out("inspect Score")), 9999.96, 1e-6);
  EXPECT_EQ(r.out("inspect Score")["fields"]["scoreTM"]["text"], "10000.0");
  EXPECT_EQ(r.out("inspect Score")["fields"]["starterText"]["shown"], false);
}

// Both runs use the same harness and so the same save directory. The second inspects before any
// frame has run, otherwise its first tick would already have raised the loaded balance.
TEST(Economy, TheBalanceAndHighScoreSurviveARelaunch) {
  ScriptHarness harness;
  auto first = harness.run("launch main\nadvance 5\ninspect Score\nquit\n");
  auto second = harness.run("launch main\ninspect Score\n");
  EXPECT_EQ(scoreOf(second.out("inspect Score")), scoreOf(first.out("inspect Score")));
  EXPECT_EQ(second.out("inspect Score")["fields"]["highscore"], first.out("inspect Score")["fields"]["highscore"]);
  EXPECT_EQ(second.out("inspect Score")["fields"]["scoreData"]["score"], first.out("inspect Score")["fields"]["score"]);
}

TEST(Economy, TheHighScoreIsReportedEveryTickOnPhonesAndNowhereElse) {
  struct Case {
    platform::PlatformId platform;
    int reports;
  };
  for (const Case c : {Case{platform::PlatformId::Android, 3}, Case{platform::PlatformId::IOS, 3},
                       Case{platform::PlatformId::Other, 0}}) {
    ScriptHarness harness;
    ScriptOptions options;
    options.platform = c.platform;
    // The first log throws away the lines of the launch. The 2 s that follow hold three ticks, on
    // the first frame, at 1 s and at 2 s, hence three reports on a phone.
    auto r = harness.run("launch main\nlog\nadvance 2\nlog\n", options);
    int reports = 0;
    for (const auto& line : r.out("log", 1)["log"]) reports += line == "Highscore update success: True";
    EXPECT_EQ(reports, c.reports) << static_cast<int>(c.platform);
  }
}

TEST(Economy, AFailingGamesServiceOnlyLogsFalse) {
  ScriptHarness harness;
  auto r = harness.run("games fail\nlaunch main\nadvance 1\nlog\ninspect Score\n");
  int failures = 0;
  for (const auto& line : r.out("log")["log"]) failures += line == "Highscore update success: False";
  // One failure for each of the two ticks, on the first frame and at 1 s. The balance grows
  // regardless, so mining does not depend on the service.
  EXPECT_EQ(failures, 2);
  EXPECT_GT(scoreOf(r.out("inspect Score")), 0.0);
}

// Converting a double beyond the 64-bit range to an integer is undefined in C++, so the value has
// to be capped first. The largest 64-bit integer has no exact double and rounds up to 2^63, which
// is why 2^63 itself must already count as too large.
TEST(Economy, AHighScoreBeyondTheLeaderboardsRangeIsReportedAsItsLargestValue) {
  // 2^63, the first double past the range, and one far beyond it.
  for (const double best : {9.2233720368547758e18, 1e20}) {
    SCOPED_TRACE(best);
    ScriptHarness harness;
    writeScore(harness, best, best);
    auto r = harness.run("launch main\nadvance 1\n");
    ASSERT_EQ(r.status, 0);
    std::ifstream in(harness.dir() / "games.json");
    const json games = json::parse(in);
    ASSERT_TRUE(games.contains("bestScores"));
    for (const auto& [id, reported] : games["bestScores"].items()) {
      EXPECT_EQ(reported.get<std::int64_t>(), std::numeric_limits<std::int64_t>::max()) << id;
    }
    // Without this an empty list would pass, as the loop above would have nothing to check.
    EXPECT_EQ(games["bestScores"].size(), 1u);
  }
}

TEST(Economy, AFreshStartShowsTheStarterHint) {
  ScriptHarness harness;
  auto r = harness.run("launch main\nframes 1\ninspect Score\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.out("inspect Score")["fields"]["starterText"]["shown"], true);
}

// From 10,000 coins the balance shows in the player's number format.
TEST(Economy, TheBalanceTakesThePlayersFormatFromTenThousandCoins) {
  for (const double target : {9999.5, 10000.5}) {
    SCOPED_TRACE(target);
    ScriptHarness harness;
    // Takes off what the first tick will add, so the balance stands at the target when the label
    // is first written.
    writeScore(harness, target - static_cast<double>(0.8f), target);
    writePrefs(harness, {{"format", 1}, {"formatString", "0.000E0"}, {"shopFormat", "0.000E0"}});
    auto r = harness.run("launch main\nframes 1\ninspect Score\n");
    ASSERT_EQ(r.status, 0);
    // Both runs have the scientific format stored, yet 9999.5 still shows in the plain pattern;
    // the player's choice takes over at 10000.
    EXPECT_EQ(r.out("inspect Score")["fields"]["scoreTM"]["text"], target < 10000 ? "9999.5" : "1.000E4");
  }
}

// Memory mines on top of the processor: at full heat the balance freezes all the same.
TEST(Economy, AtFullHeatARigThatMinesWithMemoryFreezesToo) {
  ScriptHarness harness;
  // The record must be on disk before the launch. Its two arrays go together: the same slot is
  // marked as bought and given a count of 4.
  persistence::RAMShopOneData ram;
  ram.owned = persistence::Int32Array(50, 0);
  ram.bought = persistence::BoolArray(50, false);
  (*ram.owned)[22] = 4;
  (*ram.bought)[22] = true;
  writeRecord(harness, ram);
  auto r = harness.run("launch main\nadvance 30\ninspect Score\nadvance 5\ninspect Score\n");
  ASSERT_EQ(r.status, 0);
  // Proves that memory really is mining; otherwise the freeze below would repeat the case with the
  // processor alone.
  EXPECT_GT(r.out("inspect Score")["fields"]["ramOneMining"].get<double>(), 0);
  EXPECT_EQ(scoreOf(r.out("inspect Score")), scoreOf(r.out("inspect Score", 1)));
}

}  // namespace
}  // namespace coinrig::app
