// The game killed with SIGKILL at random instants while it plays and saves, many times over.
// After every kill a relaunch must find each file whole, the old version or a newer one:
// every save file decodes, the preference store reads, nothing is set aside as damaged, and
// the balance never goes back behind what a previous relaunch saw. And while it buys: after
// every kill the balance, the shop's record and the installed parts tell the same story.
//
// COINRIG_KILL_ITERATIONS (default 40) and COINRIG_KILL_SEED change the run.

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../platform/TestSupport.h"
#include "Process.h"
#include "nrbf/SnapshotRecords.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using coinrig::reliability::Process;

int envInt(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::atoi(text) : fallback;
}

class KillTest : public ::testing::Test {
 protected:
  KillTest()
      : root_(coinrig::platform::test::makeFreshDirectory("coinrig-kill-")),
        data_(root_ / "data") {
    fs::create_directories(data_);
  }
  ~KillTest() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path writeScript(const std::string& name, const std::string& text) {
    const fs::path path = root_ / name;
    std::ofstream(path) << text;
    return path;
  }

  // Plays on and on: the balance is saved every game second, the preference store at every
  // tap of the mute button.
  std::string playScript() const {
    std::string text = "launch main\nscreen\n";
    for (int i = 0; i < 20000; ++i) text += "advance 1\ntap mute_button\n";
    return text;
  }

  fs::path root_;
  fs::path data_;
};

TEST_F(KillTest, EveryFileIsWholeAfterAKillAtARandomInstant) {
  const int iterations = envInt("COINRIG_KILL_ITERATIONS", 40);
  const auto seed = static_cast<unsigned>(envInt("COINRIG_KILL_SEED", 20261222));
  std::mt19937 random(seed);
  // Up to 100 ms after the game is up: tens of saves of each kind here, still several on a
  // slow machine under the sanitizers.
  std::uniform_int_distribution<int> delayMicros(0, 100000);
  RecordProperty("seed", static_cast<int>(seed));

  const fs::path play = writeScript("play.txt", playScript());
  const fs::path relaunch = writeScript("relaunch.txt", "launch main\nlog\nprefs\ninspect Score\n");
  const fs::path empty = writeScript("empty.txt", "");
  const std::vector<std::string> playArgs = {"script", "--data-dir", data_.string(), play.string()};

  double lastScore = 0;
  int killsLanded = 0;
  int scoreAdvanced = 0;
  std::set<std::int64_t> mutedSeen;
  for (int iteration = 0; iteration < iterations; ++iteration) {
    SCOPED_TRACE("iteration " + std::to_string(iteration) + ", seed " + std::to_string(seed));
    {
      Process game(playArgs, {empty});
      // Stdin is the empty file; the script is the file argument.
      ASSERT_EQ(game.line(std::chrono::seconds(60)), R"({"screen":1})");
      std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
      if (game.kill()) ++killsLanded;
    }

    // Nothing was set aside, and every save file decodes.
    for (const auto& entry : fs::directory_iterator(data_)) {
      ASSERT_NE(entry.path().extension(), ".corrupt") << entry.path();
    }
    {
      Process check({"save", "check", data_.string()}, {empty});
      const std::vector<std::string> lines = check.lines();
      ASSERT_EQ(check.wait(), 0) << testing::PrintToString(lines);
      ASSERT_EQ(lines.size(), 13u);
      for (const auto& l : lines) ASSERT_NE(json::parse(l).value("status", ""), "error") << l;
    }
    if (fs::exists(data_ / "prefs.json")) {
      std::ifstream in(data_ / "prefs.json");
      const json prefs = json::parse(in, nullptr, false);
      ASSERT_TRUE(prefs.is_object()) << "prefs.json is not whole";
    }

    // The game itself starts on them without a complaint, from the old state or a newer one.
    Process game({"script", "--data-dir", data_.string(), relaunch.string()}, {empty});
    const std::vector<std::string> lines = game.lines();
    ASSERT_EQ(game.wait(), 0) << testing::PrintToString(lines);
    ASSERT_EQ(lines.size(), 3u) << testing::PrintToString(lines);
    const json log = json::parse(lines[0]).at("log");
    for (const auto& logLine : log) {
      const std::string text = logLine.get<std::string>();
      for (const char* bad : {"damaged", "kept aside", "malformed", "cannot", "failed"})
        EXPECT_EQ(text.find(bad), std::string::npos) << text;
    }
    const json prefs = json::parse(lines[1]).at("prefs");
    if (prefs.contains("muted")) mutedSeen.insert(prefs["muted"].get<std::int64_t>());
    const json fields = json::parse(lines[2]).at("fields");
    ASSERT_TRUE(fields.at("score").is_number()) << fields.dump();
    const double score = fields["score"].get<double>();
    const double highscore = fields.at("highscore").get<double>();
    ASSERT_TRUE(std::isfinite(score) && std::isfinite(highscore));
    EXPECT_GE(highscore, score);
    EXPECT_GE(score, lastScore) << "an older balance came back";
    if (score > lastScore) ++scoreAdvanced;
    lastScore = score;
  }
  RecordProperty("killsLanded", killsLanded);
  RecordProperty("finalScore", static_cast<int>(lastScore));
  // Otherwise the test proved nothing: the kills must land while the game runs and saves.
  EXPECT_EQ(killsLanded, iterations);
  EXPECT_GT(scoreAdvanced, iterations / 4);
  EXPECT_EQ(mutedSeen.size(), 2u) << "the preference store was never caught in both states";
}

// What `coinrig save show` prints of a file's members; null when the file is not there.
json members(const fs::path& file) {
  if (!fs::exists(file)) return nullptr;
  Process show({"save", "show", file.string()}, {"/dev/null"});
  const std::vector<std::string> lines = show.lines();
  if (show.wait() != 0 || lines.size() != 1) return json{{"unreadable", lines}};
  return json::parse(lines[0]).at("members");
}

// The processor shop's first rows bought over and over, with no frame in between (so no
// income): a purchase's balance, shop record and installed processor are three files that
// must land together. After every kill and relaunch the balance is exactly the start less
// the prices of what the shop record owns, and the installed processor is the highest row.
TEST_F(KillTest, APurchaseLandsWholeOrNotAtAll) {
  const int iterations = envInt("COINRIG_KILL_ITERATIONS", 40);
  const auto seed = static_cast<unsigned>(envInt("COINRIG_KILL_SEED", 20261222)) + 1;
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayMicros(0, 100000);
  constexpr double kStart = 1e9;  // prices are floats of 200 and more: every sum is exact
  constexpr int kRows = 5;
  {
    const auto bytes = coinrig::persistence::encodeRecord(coinrig::persistence::ScoreData{kStart, kStart});
    std::ofstream(data_ / "score.data", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::string buying = "launch main\nscreen\n";
  for (int i = 0; i < 4000; ++i) buying += "tap cpu_" + std::to_string(i % kRows) + "\n";
  const fs::path play = writeScript("buy.txt", buying);
  const fs::path relaunch = writeScript("relaunch.txt", "launch main\nquit\n");
  const fs::path empty = writeScript("empty.txt", "");

  int killsLanded = 0;
  int lastOwned = 0;
  int purchasesSeen = 0;
  double expected = kStart;
  std::vector<int> rowOwned(kRows, 0);
  for (int iteration = 0; iteration < iterations; ++iteration) {
    SCOPED_TRACE("iteration " + std::to_string(iteration) + ", seed " + std::to_string(seed));
    {
      Process game({"script", "--data-dir", data_.string(), play.string()}, {empty});
      ASSERT_EQ(game.line(std::chrono::seconds(60)), R"({"screen":1})");
      std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
      if (game.kill()) ++killsLanded;
    }
    // The next start finishes a group the kill cut short, before anything reads the files.
    {
      Process game({"script", "--data-dir", data_.string(), relaunch.string()}, {empty});
      ASSERT_EQ(game.wait(), 0);
    }
    EXPECT_FALSE(fs::exists(data_ / "saves.journal"));
    const json score = members(data_ / "score.data");
    const json shop = members(data_ / "cpuShop.data");
    const json installed = members(data_ / "installed.data");
    ASSERT_TRUE(score.is_object()) << score.dump();
    // The purchases since the last look, at the prices the game asked: a launch sets a row's
    // price from its count (the growth to that power), each purchase then grows it once.
    int owned = 0;
    int highest = 0;
    if (!shop.is_null()) {
      ASSERT_TRUE(shop.is_object()) << shop.dump();
      for (int row = 0; row < kRows; ++row) {
        const auto r = static_cast<std::size_t>(row);
        const int count = shop.at("owned").at(r).get<int>();
        EXPECT_EQ(shop.at("bought").at(r).get<bool>(), count > 0) << "row " << row;
        ASSERT_GE(count, rowOwned[r]) << "a purchase was lost in row " << row;
        float price = 200.0f * static_cast<float>(1 << row);
        if (rowOwned[r] > 0) price *= static_cast<float>(std::pow(static_cast<double>(1.11f), rowOwned[r]));
        for (int unit = rowOwned[r]; unit < count; ++unit) {
          expected -= static_cast<double>(price);
          price *= 1.11f;
        }
        rowOwned[r] = count;
        owned += count;
        if (count > 0) highest = row + 1;
      }
    }
    EXPECT_EQ(score.at("score").get<double>(), expected)
        << "the balance and the shop record disagree after " << owned << " purchases";
    const int cpuInstalled = installed.is_object() ? installed.at("cpuInstalled").get<int>() : 0;
    EXPECT_EQ(cpuInstalled, highest) << installed.dump();
    EXPECT_GE(owned, lastOwned) << "a purchase was lost";
    if (owned > lastOwned) ++purchasesSeen;
    lastOwned = owned;
  }
  RecordProperty("purchases", lastOwned);
  EXPECT_EQ(killsLanded, iterations);
  // Otherwise the test proved nothing: the kills must land while the game buys.
  EXPECT_GT(purchasesSeen, iterations / 4);
}

}  // namespace
