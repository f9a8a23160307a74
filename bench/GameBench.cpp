// The whole game on a late-game rig (tests/soak/LateGame.h: every shop partly bought, both
// card slots and all memory slots unlocked), headless at 60 frames per second:
// - BM_gameSecond: one simulated game second (60 frames) with an overclock running, with the
//   file sync on and off; `speed` is simulated seconds per wall second, `user_us` the
//   user-space processor time of a game second (all threads, the kernel's share left out).
// - BM_scoreText: one refresh of the balance and rate labels.
// - BM_startup: create and activate the main screen from the thirteen files.
// - BM_scriptHour: `coinrig script` advancing one hour of game time, from launch to quit.
//
// The files go to a new directory under the system's temporary directory (TMPDIR).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "GameHost.h"
#include "LateGame.h"
#include "ScriptDriver.h"
#include "TestSupport.h"
#include "economy/Score.h"

namespace {

using coinrig::app::GameHost;
using coinrig::app::HostOptions;
using ScratchDir = coinrig::platform::test::TempDir;

// Peak resident memory of this process so far, in megabytes.
double peakResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

// User-space processor time of the whole process (every thread) so far, in microseconds.
double userMicroseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec) * 1e6 + static_cast<double>(usage.ru_utime.tv_usec);
}

// The late-game main screen on a frame loop of its own at 60 frames per second.
class LateGame {
 public:
  explicit LateGame(bool sync)
      : host_((coinrig::soak::writeLateGame(dir_.path()),
               HostOptions{dir_.path(), COINRIG_BENCH_CONTENT_DIR, coinrig::platform::PlatformId::Android, false,
                           sync, 1})) {
    host_.launch(1);
    advance(10);
  }
  ~LateGame() { host_.quit(); }

  GameHost& host() { return host_; }
  coinrig::runtime::Screen& screen() { return *host_.runtime().screen(); }
  coinrig::game::Score& score() {
    auto* score = dynamic_cast<coinrig::game::Score*>(screen().findComponent("Score"));
    if (score == nullptr) std::abort();
    return *score;
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      ++frame_;
      host_.runtime().runFrame(frame_ * coinrig::platform::kTicksPerSecond / 60);
    }
  }
  void advance(double seconds) { frames(static_cast<int>(seconds * 60)); }

  bool tap(const char* name) {
    coinrig::runtime::Element* element = screen().find(name);
    return element != nullptr && screen().tap(*element);
  }

  // Watches the overclock ad: the ad loads in a second and plays five.
  bool startOverclock() {
    tap("overclock_button");
    advance(1.5);
    tap("overclock_watch");
    advance(6);
    return score().getOverClock() > 1;
  }

 private:
  ScratchDir dir_;
  GameHost host_;
  std::int64_t frame_ = 0;
};

void BM_gameSecond(benchmark::State& state) {
  LateGame game(state.range(0) != 0);
  if (!game.startOverclock()) {
    state.SkipWithError("the overclock did not start");
    return;
  }
  int sinceShift = 0;
  const double userBefore = userMicroseconds();
  for (auto _ : state) {
    game.frames(60);
    // The overclock lasts fifteen minutes of the wall clock: wind it back to keep it running.
    if (++sinceShift == 600) {
      state.PauseTiming();
      game.host().clock().shift(-600 * coinrig::platform::kTicksPerSecond);
      sinceShift = 0;
      state.ResumeTiming();
    }
  }
  // The kernel's share (the file writes) left out; the few paused windings are counted.
  state.counters["user_us"] = (userMicroseconds() - userBefore) / static_cast<double>(state.iterations());
  if (game.score().getOverClock() <= 1) state.SkipWithError("the overclock ran out");
  state.counters["speed"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_gameSecond)->ArgName("sync")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_scoreText(benchmark::State& state) {
  LateGame game(false);
  coinrig::game::Score& score = game.score();
  for (auto _ : state) {
    score.scoreText();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_scoreText);

void BM_startup(benchmark::State& state) {
  ScratchDir dir;
  coinrig::soak::writeLateGame(dir.path());
  GameHost host(HostOptions{dir.path(), COINRIG_BENCH_CONTENT_DIR, coinrig::platform::PlatformId::Android, false,
                            true, 1});
  for (auto _ : state) {
    host.launch(1);
    state.PauseTiming();
    host.quit();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_startup)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_scriptHour(benchmark::State& state) {
  ScratchDir dir;
  coinrig::soak::writeLateGame(dir.path());
  coinrig::app::ScriptOptions options;
  options.dataDir = dir.path();
  options.contentDir = COINRIG_BENCH_CONTENT_DIR;
  options.syncFiles = state.range(0) != 0;
  for (auto _ : state) {
    std::istringstream in("launch main\nadvance 3600\nquit\n");
    std::ostringstream out;
    if (coinrig::app::runScript(in, out, options) != 0) {
      state.SkipWithError(out.str().c_str());
      return;
    }
  }
  state.counters["peakRSS_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_scriptHour)->ArgName("sync")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
