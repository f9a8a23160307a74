// The whole atomic save of the score file, as the income tick makes it once a second: snapshot,
// encode, temporary file, sync, rename, directory sync. With sync off the same path skips both
// syncs, which shows what the durability costs on this disk.
//
// The files go to a new directory under the system's temporary directory; point TMPDIR at
// another disk to measure that one (on tmpfs a sync costs nothing).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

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

}  // namespace
