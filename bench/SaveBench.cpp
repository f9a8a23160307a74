// The whole atomic save of the score file, as the income tick makes it once a second: snapshot,
// encode, temporary file, sync, rename, directory sync. With sync off the same path skips both
// syncs, which shows what the durability costs on this disk.
//
// The files go to a new directory under the system's temporary directory; point TMPDIR at
// another disk to measure that one (on tmpfs a sync costs nothing).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "coinrig/platform/FileSystem.h"
#include "coinrig/platform/Log.h"
#include "economy/Score.h"
#include "persistence/SaveLoad.h"

namespace {

namespace fs = std::filesystem;

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "coinrig-bench-saves-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void saveScore(benchmark::State& state, bool sync) {
  ScratchDir dir;
  if (dir.path().empty()) {
    state.SkipWithError("cannot make a temporary directory");
    return;
  }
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
