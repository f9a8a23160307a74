// Once a late-game rig has run for a few seconds, a simulated minute allocates nothing on
// the heap but what its saves need: every timer, label refresh, heat step, graph point and
// affordability pass reuses what the first seconds made.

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

// What the save path of one second allocates, measured on the game's own services after
// the minute: the score file, the best score to the games service with its log line; and
// separately the clock stamp written to the preferences every five seconds.
struct SavePath {
  std::size_t perSecond = 0;
  std::size_t stamp = 0;
  std::size_t statistics = 0;  // the statistics file, every five seconds too
};

SavePath allocationsOfTheSavePath(GameHost& host) {
  auto* score = dynamic_cast<game::Score*>(host.runtime().screen()->findComponent("Score"));
  if (score == nullptr) return {};
  persistence::SaveLoad& saves = host.runtime().extension<persistence::SaveLoad>();
  SavePath path;
  {
    score->addOffline(1);  // a new best score, as every second of income makes
    AllocationCounter counter;
    saves.SaveScore(*score);
    host.saves().flush();  // the write itself, which the save writer makes later
    score->updateHighscore();
    host.loop().advanceTo(host.loop().now(), nullptr);  // the report's answer, with its log line
    path.perSecond = counter.count();
  }
  // A clock stamp: "lastOn" and the UTC stamp beside it.
  if (auto* offline = dynamic_cast<game::OfflineIncome*>(host.runtime().screen()->findComponent("OfflineIncome"))) {
    AllocationCounter counter;
    offline->saveTime();
    host.saves().flush();
    path.stamp = counter.count();
  }
  if (auto* statistics = dynamic_cast<game::Statistics*>(host.runtime().screen()->findComponent("Statistics"))) {
    AllocationCounter counter;
    statistics->save();
    host.saves().flush();
    path.statistics = counter.count();
  }
  return path;
}

TEST(SteadyState, ASimulatedMinuteAllocatesOnlyForItsSaves) {
  ScriptHarness harness;
  soak::writeLateGame(harness.dir());
  GameHost host(HostOptions{harness.dir(), COINRIG_TEST_CONTENT_DIR, platform::PlatformId::Android, false, false, 1});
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
  ASSERT_GT(path.perSecond, 0u);  // the probe did reach the files
  // Sixty seconds of saves and twelve clock stamps, and a few label texts that grew past
  // their buffers (a balance gaining a digit); nothing else may allocate.
  constexpr std::size_t kGrownLabels = 8;
  const std::size_t budget = 60 * path.perSecond + 12 * (path.stamp + path.statistics) + kGrownLabels;
  EXPECT_LE(minute, budget) << path.perSecond << " allocations a second and " << path.stamp << " a stamp";
  std::printf("a simulated minute: %zu allocations; its saves: %zu\n", minute, budget);
}

}  // namespace
}  // namespace coinrig::app
