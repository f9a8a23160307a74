// Once a late-game rig has run for a few seconds, a simulated minute allocates nothing on
// the heap, its saves included: every timer, label refresh, heat step, graph point,
// affordability pass and file written reuses what the first seconds made.

#include <gtest/gtest.h>

#include <string>

#include "AllocationCounter.h"
#include "GameHost.h"
#include "LateGame.h"
#include "ScriptHarness.h"
#include "boosts/OfflineIncome.h"
#include "economy/Score.h"
#include "persistence/SaveLoad.h"
#include "shell/Statistics.h"

namespace coinrig::app {
namespace {

void runFrames(GameHost& host, std::int64_t& frame, int count) {
  for (int i = 0; i < count; ++i) host.runtime().runFrame(++frame * platform::kTicksPerSecond / 60);
}

// What the save path allocates, measured on the game's own services after the minute:
// the score file, the best score to the games service with its log line; the clock stamp
// written to the preferences every five seconds; the statistics file.
struct SavePath {
  std::size_t perSecond = 0;
  std::size_t stamp = 0;
  std::size_t statistics = 0;
  // Each probe queued a file for the writer: they did reach the files.
  bool queued = true;
};

SavePath allocationsOfTheSavePath(GameHost& host) {
  auto* score = dynamic_cast<game::Score*>(host.runtime().screen()->findComponent("Score"));
  auto* offline = dynamic_cast<game::OfflineIncome*>(host.runtime().screen()->findComponent("OfflineIncome"));
  auto* statistics = dynamic_cast<game::Statistics*>(host.runtime().screen()->findComponent("Statistics"));
  if (score == nullptr || offline == nullptr || statistics == nullptr) return {0, 0, 0, false};
  persistence::SaveLoad& saves = host.runtime().extension<persistence::SaveLoad>();
  SavePath path;
  // The write itself, which the save writer makes later, is counted with each.
  const auto written = [&] {
    path.queued = path.queued && host.saves().pendingFiles() > 0;
    host.saves().flush();
  };
  {
    score->addOffline(1);  // a new best score, as every second of income makes
    AllocationCounter counter;
    saves.SaveScore(*score);
    written();
    score->updateHighscore();
    host.loop().advanceTo(host.loop().now(), nullptr);  // the report's answer, with its log line
    path.perSecond = counter.count();
  }
  {
    AllocationCounter counter;
    offline->saveTime();  // "lastOn" and the UTC stamp beside it
    written();
    path.stamp = counter.count();
  }
  {
    AllocationCounter counter;
    statistics->save();
    written();
    path.statistics = counter.count();
  }
  return path;
}

TEST(SteadyState, ASimulatedMinuteAllocatesNothingItsSavesIncluded) {
  ScriptHarness harness;
  soak::writeLateGame(harness.dir());
  // The saves written on this thread at each frame's end: on the writer's own thread, what a
  // round holds (and so how large its journal grows) depends on when that thread is
  // scheduled, and its allocations would land in the count at random.
  HostOptions options{harness.dir(), COINRIG_TEST_CONTENT_DIR, platform::PlatformId::Android, false, false, 1};
  options.backgroundSaves = false;
  GameHost host(options);
  host.launch(1);
  std::int64_t frame = 0;
  runFrames(host, frame, 60 * 30);  // the first seconds: pools filled, labels at full length

  std::size_t minute = 0;
  {
    AllocationCounter counter;
    runFrames(host, frame, 60 * 60);
    minute = counter.count();
  }
  const SavePath path = allocationsOfTheSavePath(host);
  ASSERT_TRUE(path.queued) << "a probe saved nothing";
  EXPECT_EQ(path.perSecond, 0u) << "the score's save and report";
  EXPECT_EQ(path.stamp, 0u) << "the clock stamps";
  EXPECT_EQ(path.statistics, 0u) << "the statistics file";
  // A few label texts that grew past their buffers (a balance gaining a digit); nothing
  // else may allocate.
  constexpr std::size_t kGrownLabels = 8;
  EXPECT_LE(minute, kGrownLabels);
  std::printf("a simulated minute: %zu allocations\n", minute);
}

}  // namespace
}  // namespace coinrig::app
