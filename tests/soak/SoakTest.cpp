// The soak test: a seeded monkey plays the main screen through `coinrig script` commands,
// one at a time so that it only ever taps what is on screen. It taps every tap target,
// drags the menus and the task manager, quits and launches again, moves the wall clock both
// ways and switches the simulated ads between filling, failing to fill and failing to show.
// All along: no failed command, no NaN or infinity in a balance, rate or temperature, every
// save file decodable at every relaunch, the state after a relaunch equal to the state
// before it, and no growth of elements, timers or heap.
//
// The short run (a few minutes of game time) is part of the suite. The long one:
//   COINRIG_SOAK_SECONDS=86400 build/dev/tests/soak/soak_tests
// COINRIG_SOAK_SEED picks another seed; see docs/reliability.md.

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "RecordScript.h"
#include "RestartState.h"
#include "SaveTools.h"
#include "ScriptDriver.h"
#include "coinrig/platform/FileSystem.h"
#include "coinrig/platform/Log.h"
#include "persistence/SaveLoad.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

double envNumber(const char* name, double fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  return end != text && *end == '\0' && value > 0 ? value : fallback;
}

// Every tap target that is not a shop row; shown or not depends on what came before.
const std::vector<std::string>& otherTargets() {
  static const std::vector<std::string> names = {
      "format_button", "mute_button",      "menu_button",   "shop_cpu",       "shop_gpu",
      "shop_ram",      "shop_psu",         "shop_cooling",  "overclock_button", "overclock_watch",
      "offline_double", "offline_collect", "signin_button", "leaderboard_button", "tutorial_tap",
      "tutorial_replay", "ram_page_1",     "ram_page_2",    "ram_page_3",     "ram_page_4",
      "gpu_page_1",    "gpu_page_2",       "specs_button"};
  return names;
}

// Components whose every number must stay finite.
const std::vector<std::string>& finiteComponents() {
  static const std::vector<std::string> names = {"Score", "CPUHeat", "GPUHeat", "GPU2Heat", "SystemHeat",
                                                 "OfflineIncome", "Overclock"};
  return names;
}

// A non-finite float prints as one of these strings.
bool nonFinite(const json& value, const std::string& path, std::string& where) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (text == "NaN" || text == "Infinity" || text == "-Infinity") {
      where = path;
      return true;
    }
    return false;
  }
  if (value.is_number_float() && !std::isfinite(value.get<double>())) {
    where = path;
    return true;
  }
  if (value.is_object()) {
    for (const auto& [key, member] : value.items())
      if (nonFinite(member, path + "." + key, where)) return true;
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i)
      if (nonFinite(value[i], path + "[" + std::to_string(i) + "]", where)) return true;
  }
  return false;
}

std::size_t heapInUse() { return mallinfo2().uordblks; }

// What is counted at the same instant of every session: one second after a launch.
struct Sample {
  double gameTime;
  std::size_t elements;
  std::size_t timers;
  std::size_t heap;
};

// Timers that come and go: ads loading and playing, retries of failed ones, delayed routines
// of taps. A day of play with several seeds peaks at five above the count after a launch.
constexpr std::size_t kTimerMargin = 8;

class Monkey {
 public:
  Monkey(unsigned seed, ScriptHarness& harness) : random_(seed), harness_(harness) {
    ScriptOptions options;
    options.dataDir = harness.dir();
    options.contentDir = COINRIG_TEST_CONTENT_DIR;
    options.syncFiles = false;  // the files are checked at each relaunch, not the disk
    session_ = std::make_unique<ScriptSession>(options, out_);
  }

  // Runs one command and returns what it printed; a failed command fails the test.
  std::vector<json> command(const std::string& line) {
    out_.str("");
    out_.clear();
    if (trace_) std::fprintf(stderr, "%s\n", line.c_str());
    const bool ok = session_->run(line, ++lineNumber_);
    std::vector<json> printed;
    std::istringstream lines(out_.str());
    for (std::string text; std::getline(lines, text);) printed.push_back(json::parse(text));
    if (!ok) {
      ADD_FAILURE() << "'" << line << "' failed at " << gameTime_ << " s of game time: "
                    << (printed.empty() ? json() : printed.back()).dump();
      failed_ = true;
    }
    return printed;
  }
  bool failed() const { return failed_; }

  void play(double gameSeconds) {
    longestIdle_ = std::clamp(gameSeconds / 50, 10.0, 900.0);
    command("clock set 2026-06-01T12:00:00");
    launch();
    while (gameTime_ < gameSeconds && !failed_ && !::testing::Test::HasFailure()) {
      step();
      checkFinite();
    }
    if (!failed_) relaunch();
  }

  const std::vector<Sample>& samples() const { return samples_; }
  int relaunches() const { return relaunches_; }
  int taps() const { return taps_; }
  int purchases() const { return purchases_; }

 private:
  double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(random_); }
  template <class T>
  const T& pick(const std::vector<T>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random_)];
  }

  void advance(double seconds) {
    std::ostringstream line;
    line << "advance " << seconds;
    command(line.str());
    gameTime_ += seconds;
  }

  // Taps `name` when it exists, is not destroyed and is shown.
  bool tapIfShown(const std::string& name) {
    const auto printed = command("element " + name);
    if (failed_ || printed.empty() || printed[0].is_null() || !printed[0].value("shown", false)) return false;
    command("tap " + name);
    ++taps_;
    return !failed_;
  }

  void tapShopRow() {
    const ShopList& list = pick(shopLists());
    tapIfShown(list.tab);
    if (list.page) tapIfShown(list.page);
    const std::string row = list.prefix + std::to_string(std::uniform_int_distribution<int>(0, list.count - 1)(random_));
    const double before = balance();
    if (tapIfShown(row) && balance() < before) ++purchases_;
  }

  double balance() {
    const auto printed = command("inspect Score");
    if (failed_ || printed.empty()) return 0;
    const json& score = printed[0]["fields"]["score"];
    return score.is_number() ? score.get<double>() : 0;
  }

  void drag() {
    static const std::vector<std::string> targets = {"main_menu", "overclock_menu", "task_manager"};
    const std::string& target = pick(targets);
    const auto printed = command("element " + target);
    if (failed_ || printed.empty() || printed[0].is_null() || !printed[0].value("shown", false)) return;
    std::ostringstream line;
    line << "drag " << target << ' ' << uniform(0, 1080) << ' ' << uniform(0, 1920) << ' ' << uniform(-200, 1280)
         << ' ' << uniform(-200, 2120) << ' ' << std::uniform_int_distribution<int>(1, 20)(random_);
    command(line.str());
  }

  void step() {
    const double roll = uniform(0, 1);
    if (roll < 0.45) {
      tapShopRow();
    } else if (roll < 0.65) {
      tapIfShown(pick(otherTargets()));
    } else if (roll < 0.72) {
      drag();
    } else if (roll < 0.75) {
      static const std::vector<std::string> modes = {"ads fill", "ads nofill", "ads noshow", "games signedin",
                                                     "games signedout"};
      command(pick(modes));
    } else if (roll < 0.78) {
      // Back or forward by up to a day, sometimes a long way back.
      std::ostringstream line;
      line << "clock shift " << std::round(uniform(-86400, 86400));
      command(line.str());
    } else if (roll < 0.81) {
      relaunch();
    } else if (roll < 0.825) {
      advance(uniform(10, longestIdle_));  // the player looks away for a while
    } else {
      advance(uniform(0.05, 3));
    }
  }

  void checkFinite() {
    // Nothing piles up within a session either: no element is made after the load, and
    // timers come and go.
    const auto stats = command("stats");
    if (failed_ || stats.empty() || samples_.empty()) return;
    const auto elements = stats[0]["stats"]["elements"].get<std::size_t>();
    const auto timers = stats[0]["stats"]["timers"].get<std::size_t>();
    if (elements != samples_.back().elements || timers > samples_.back().timers + kTimerMargin) {
      ADD_FAILURE() << elements << " elements and " << timers << " timers at " << gameTime_ << " s, "
                    << samples_.back().elements << " and " << samples_.back().timers << " after the launch";
      failed_ = true;
      return;
    }
    for (const std::string& address : finiteComponents()) {
      const auto printed = command("inspect " + address);
      if (failed_ || printed.empty()) return;
      std::string where;
      if (nonFinite(printed[0]["fields"], address, where)) {
        ADD_FAILURE() << where << " is not finite at " << gameTime_ << " s of game time";
        failed_ = true;
        return;
      }
    }
    for (const char* label : {"balance", "rate"}) {
      const auto printed = command(std::string("element ") + label);
      if (failed_ || printed.empty() || printed[0].is_null()) return;
      const std::string text = printed[0].value("text", json(std::string())).is_string()
                                   ? printed[0].value("text", std::string())
                                   : printed[0]["text"].dump();
      if (text.find("NaN") != std::string::npos || text.find("nf") != std::string::npos) {
        ADD_FAILURE() << label << " shows '" << text << "' at " << gameTime_ << " s of game time";
        failed_ = true;
      }
    }
  }

  std::vector<json> inspectWatched() {
    std::vector<json> all;
    for (const Watched& w : watched()) {
      const auto printed = command(std::string("inspect ") + w.address);
      if (failed_ || printed.empty()) return {};
      all.push_back(printed[0]["fields"]);
    }
    return all;
  }

  void launch() {
    command("launch main");
    advance(1);
    const auto stats = command("stats");
    if (failed_ || stats.empty()) return;
    samples_.push_back({gameTime_, stats[0]["stats"]["elements"].get<std::size_t>(),
                        stats[0]["stats"]["timers"].get<std::size_t>(), heapInUse()});
  }

  // Quit and launch again with the clock where it was: nothing may change but what moves on
  // its own, the balance must be the one in the score file, and every file must decode.
  void relaunch() {
    ++relaunches_;
    // A clock shift settles (an overclock that ran out, a payout offered) before the
    // state is taken.
    advance(1);
    const std::vector<json> before = inspectWatched();
    if (failed_) return;
    command("quit");

    std::ostringstream check;
    const int status = saveCheck(harness_.dir(), check);
    std::istringstream lines(check.str());
    for (std::string text; std::getline(lines, text);) {
      const json line = json::parse(text);
      const std::string fileStatus = line.value("status", "");
      if (fileStatus != "ok" && fileStatus != "missing") {
        ADD_FAILURE() << "save file damaged at " << gameTime_ << " s of game time: " << text;
        failed_ = true;
      }
    }
    EXPECT_EQ(status, 0) << check.str();
    platform::RealFileSystem files(false);
    platform::MemoryLog log;
    persistence::SaveLoad saves(files, log, harness_.dir().string());
    const auto saved = saves.LoadScore();

    command("launch main");
    const auto score = command("inspect Score");
    if (failed_ || score.empty()) return;
    if (saved && saved->score) {
      const double after = score[0]["fields"]["score"].get<double>();
      if (!closeEnough(*saved->score, after)) {
        ADD_FAILURE() << "balance " << after << " after the relaunch at " << gameTime_ << " s, "
                      << *saved->score << " in the score file";
      }
    }
    advance(1);
    const auto stats = command("stats");
    if (failed_ || stats.empty()) return;
    samples_.push_back({gameTime_, stats[0]["stats"]["elements"].get<std::size_t>(),
                        stats[0]["stats"]["timers"].get<std::size_t>(), heapInUse()});
    const std::vector<json> after = inspectWatched();
    if (failed_) return;
    for (std::size_t i = 0; i < watched().size(); ++i) {
      json was = before[i];
      json is = after[i];
      // An overclock belongs to the session it was watched in: a relaunch ends it.
      if (std::string(watched()[i].address) == "Score") {
        was.erase("overClock");
        is.erase("overClock");
      }
      for (const std::string& difference : restartDifferences(watched()[i], was, is)) {
        ADD_FAILURE() << "relaunch at " << gameTime_ << " s of game time: " << difference;
      }
    }
  }

  std::mt19937 random_;
  ScriptHarness& harness_;
  std::ostringstream out_;
  std::unique_ptr<ScriptSession> session_;
  int lineNumber_ = 0;
  bool failed_ = false;
  // COINRIG_SOAK_TRACE=1: every command to standard error, a script that replays the run.
  bool trace_ = envNumber("COINRIG_SOAK_TRACE", 0) > 0;
  double gameTime_ = 0;
  double longestIdle_ = 10;
  int relaunches_ = 0;
  int taps_ = 0;
  int purchases_ = 0;
  std::vector<Sample> samples_;
};

TEST(Soak, AMonkeyKeepsTheGameWhole) {
  const double gameSeconds = envNumber("COINRIG_SOAK_SECONDS", 300);
  const auto seed = static_cast<unsigned>(envNumber("COINRIG_SOAK_SEED", 20261222));
  ScriptHarness harness;
  writeBalance(harness, 1e15);  // rich enough to buy along every list
  Monkey monkey(seed, harness);
  monkey.play(gameSeconds);
  ASSERT_FALSE(monkey.failed());

  // The run must have done what it claims, or its silence proves little.
  EXPECT_GT(monkey.relaunches(), 2);
  EXPECT_GT(monkey.purchases(), 20);
  const auto& samples = monkey.samples();
  ASSERT_GE(samples.size(), 3u);

  // One second after each launch the screen is the same size and holds as many timers,
  // whatever was bought; the heap after the first half of the run is no larger than in it
  // (a margin for the allocator's own bookkeeping).
  const std::size_t half = samples.size() / 2;
  std::size_t firstHalfHeap = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    SCOPED_TRACE("launch at " + std::to_string(samples[i].gameTime) + " s");
    EXPECT_EQ(samples[i].elements, samples[0].elements);
    EXPECT_LE(samples[i].timers, samples[0].timers + kTimerMargin);
    if (i < half) firstHalfHeap = std::max(firstHalfHeap, samples[i].heap);
    else EXPECT_LE(samples[i].heap, firstHalfHeap + 256 * 1024);
  }
  std::printf("soak: %.0f s of game time, seed %u, %d taps, %d purchases, %d relaunches, %zu elements, "
              "timers %zu to %zu, heap %zu to %zu bytes\n",
              gameSeconds, seed, monkey.taps(), monkey.purchases(), monkey.relaunches(), samples[0].elements,
              samples.front().timers, samples.back().timers, samples.front().heap, samples.back().heap);
}

}  // namespace
}  // namespace coinrig::app
