// - saveScore: the whole atomic save of the score file, as the income tick makes it once a
//   second, on the game's thread: snapshot, encode, temporary file, sync, rename, directory
//   sync. With sync off the same path skips both syncs, which shows what durability costs.
// - frameOnSlowDisk: what saving leaves in the frame when every write takes 50 ms.
//
// The files go to a new directory under the system's temporary directory; point TMPDIR at
// another disk to measure that one (on tmpfs a sync costs nothing).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "GameHost.h"
#include "LateGame.h"
#include "coinrig/platform/FaultyFileSystem.h"
#include "coinrig/platform/FileSystem.h"
#include "coinrig/platform/Log.h"
#include "economy/Score.h"
#include "persistence/SaveLoad.h"
#include "TestSupport.h"

namespace {

using ScratchDir = coinrig::platform::test::TempDir;

void saveScore(benchmark::State& state, bool sync) {
  ScratchDir dir;
  coinrig::platform::RealFileSystem files(sync);
  coinrig::platform::MemoryLog log;
  coinrig::persistence::SaveLoad saves(files, log, dir.path().string());
  coinrig::game::Score score;
  for (auto _ : state) {
    score.addOffline(0.8);  // a new balance each time, as the income tick gives
    saves.SaveScore(score);
  }
  if (!log.lines.empty()) state.SkipWithError(log.lines.front().c_str());
  if (saves.LoadScore() != score.snapshot()) state.SkipWithError("the last save did not load");
}

// Wall time: a sync waits for the disk, not for the processor.
BENCHMARK_CAPTURE(saveScore, sync, true)
    ->UseRealTime()
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(saveScore, nosync, false)
    ->UseRealTime()
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// The frame's side of saving on a slow disk: the late-game game (tests/soak/LateGame.h) with
// every file write slowed to 50 ms (FaultyFileSystem), 60 frames a game second with a
// purchase (the balance, the shop's record and the installed parts) in the middle of each.
// Per frame: the tap before it, if any, and the frame itself, wall time. `background` 0 is
// the save writer that writes at once on the game's thread (the browser's), 1 the desktop's.
void frameOnSlowDisk(benchmark::State& state) {
  const bool background = state.range(0) != 0;
  ScratchDir dir;
  coinrig::soak::writeLateGame(dir.path());
  coinrig::platform::RealFileSystem disk(false);
  coinrig::platform::FaultyFileSystem slow(disk);
  coinrig::app::HostOptions options{dir.path(), COINRIG_BENCH_CONTENT_DIR, coinrig::platform::PlatformId::Android,
                                    false, false, 1};
  options.disk = &slow;
  options.backgroundSaves = background;
  coinrig::app::GameHost host(options);
  host.launch(1);
  slow.slowWrites(std::chrono::milliseconds(50));
  std::vector<double> frameMs;
  std::int64_t frame = 0;
  int row = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    for (int i = 0; i < 60; ++i) {
      const auto start = Clock::now();
      if (i == 30) {
        coinrig::runtime::Screen& screen = *host.runtime().screen();
        if (coinrig::runtime::Element* button = screen.find("cpu_" + std::to_string(row++ % 40))) screen.tap(*button);
      }
      host.runtime().runFrame(++frame * coinrig::platform::kTicksPerSecond / 60);
      frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
  }
  host.saves().flush();  // after the timing: the frames are what is measured
  std::sort(frameMs.begin(), frameMs.end());
  state.counters["median_frame_ms"] = frameMs[frameMs.size() / 2];
  state.counters["p99_frame_ms"] = frameMs[frameMs.size() * 99 / 100];
  state.counters["worst_frame_ms"] = frameMs.back();
  state.counters["writes"] = slow.writeCalls();
}
BENCHMARK(frameOnSlowDisk)->ArgName("background")->Arg(0)->Arg(1)->Iterations(20)->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
