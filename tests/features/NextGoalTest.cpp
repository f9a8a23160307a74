// The way on: a fresh game played headless by a player who buys whatever it can and does
// what `next_goal` says, and what it says while the rig earns nothing.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ScriptDriver.h"
#include "ScriptHarness.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

// One game driven a command at a time, each command's output read back.
class Player {
 public:
  explicit Player(const std::filesystem::path& dir) : session_(options(dir), out_) {}

  json run(const std::string& line) {
    out_.str("");
    out_.clear();
    if (!session_.run(line)) throw std::runtime_error(line + ": " + out_.str());
    const std::string text = out_.str();
    return text.empty() ? json() : json::parse(text);
  }

 private:
  static ScriptOptions options(const std::filesystem::path& dir) {
    ScriptOptions o;
    o.dataDir = dir;
    o.contentDir = COINRIG_TEST_CONTENT_DIR;
    o.syncFiles = false;
    return o;
  }
  std::ostringstream out_;
  ScriptSession session_;
};

struct Row {
  std::string tabs;  // the taps that show it
  std::string name;
  bool once;  // a one-time entry: its row goes once bought
};

// The first rows of every list and page, where an early balance can reach.
std::vector<Row> firstRows() {
  std::vector<Row> rows;
  for (int n = 0; n < 6; ++n) {
    const std::string i = std::to_string(n);
    rows.push_back({"tap shop_cpu", "cpu_" + i, false});
    rows.push_back({"tap shop_gpu\ntap gpu_page_1", "gpu1_" + i, false});
    rows.push_back({"tap shop_gpu\ntap gpu_page_2", "gpu2_" + i, false});
    for (int page = 1; page <= 4; ++page) {
      const std::string p = std::to_string(page);
      rows.push_back({"tap shop_ram\ntap ram_page_" + p, "ram" + p + "_" + i, false});
    }
    rows.push_back({"tap shop_psu", "psu_" + i, true});
    rows.push_back({"tap shop_cooling", "cooling_" + i, true});
  }
  return rows;
}

TEST(NextGoal, AFreshGameNeverSitsAtNothingASecondFor10sWithoutSayingWhatNext) {
  ScriptHarness harness;
  Player player(harness.dir());
  player.run("launch main");
  player.run("advance 1");
  player.run("tap tutorial_close");
  std::vector<Row> rows = firstRows();
  int silentZero = 0, longestSilentZero = 0, zeroSeconds = 0, bought = 0;
  std::vector<std::string> said;
  for (int second = 0; second < 300; ++second) {
    player.run("advance 1");
    // Whatever the balance covers now, cheapest lists first.
    for (auto it = rows.begin(); it != rows.end();) {
      const json row = player.run("element " + it->name);
      if (row["picture"] != "ui/afford1" && row["picture"] != "ui/afford2") {
        ++it;
        continue;
      }
      std::istringstream taps(it->tabs);
      for (std::string tap; std::getline(taps, tap);) player.run(tap);
      player.run("tap " + it->name);
      ++bought;
      it = it->once ? rows.erase(it) : it + 1;
    }
    player.run("frames 1");
    const bool zero = player.run("element rate")["text"] == "0.0/S";
    const json goal = player.run("element next_goal");
    zeroSeconds += zero ? 1 : 0;
    const bool shown = goal["shown"].get<bool>();
    silentZero = zero && !shown ? silentZero + 1 : 0;
    longestSilentZero = std::max(longestSilentZero, silentZero);
    if (!shown) continue;
    said.push_back(goal["text"].get<std::string>());
    // The player takes the way out it is told of: it leaves for a minute and comes back.
    if (zero && said.back().find("Leave the game") != std::string::npos) {
      player.run("quit");
      player.run("clock shift 60");
      player.run("launch main");
      player.run("advance 1");
      player.run("tap tutorial_close");
    }
  }
  EXPECT_GT(bought, 3) << "the hint's way out led on to purchases";
  EXPECT_GT(zeroSeconds, 10) << "the rig did stall, so the hint was put to the test";
  EXPECT_LE(longestSilentZero, 10);
  ASSERT_FALSE(said.empty());
  for (const std::string& text : said) EXPECT_NE(text.find("Next: "), std::string::npos) << text;
}

TEST(NextGoal, SaysTheWaysOutWhileHeatHoldsTheRigAndHowLongOtherwise) {
  ScriptHarness harness;
  const auto r = harness.run(
      "launch main\nadvance 2\nelement next_goal\nadvance 70\nelement next_goal\nelement rate\n"
      "tap overclock_button\nadvance 1.5\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  // Cool and falling: the cheapest row and the wait for it at the rate of the moment.
  const json& early = r.lines[0];
  ASSERT_EQ(early["shown"], true);
  const std::string soon = early["text"].get<std::string>();
  EXPECT_NE(soon.find("Next: "), std::string::npos) << soon;
  EXPECT_NE(soon.find(" coins in "), std::string::npos) << soon;
  // Past 100 %: the rig has stopped, and leaving the game is the way out.
  EXPECT_EQ(r.lines[2]["text"], "0.0/S");
  const std::string stopped = r.lines[1]["text"].get<std::string>();
  EXPECT_NE(stopped.find("Too hot: the rig stopped. Leave the game a while"), std::string::npos) << stopped;
  EXPECT_NE(stopped.find("switch to another app"), std::string::npos) << stopped;
}

}  // namespace
}  // namespace coinrig::app
