// The page's frame (the game's step, the draw list and the sound changes) on the busiest
// main screen must not allocate once its pictures, labels and clips have been seen: the
// browser runs it sixty times a second. Only a frame that writes a save may allocate (once
// a game second, the income tick's score), and those are counted apart.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include <sys/stat.h>

#include "AllocationCounter.h"
#include "ScriptHarness.h"
#include "WebGame.h"

namespace coinrig::web {
namespace {

namespace fs = std::filesystem;

constexpr platform::Ticks kFrame = platform::kTicksPerSecond / 60;

void frames(WebGame& game, int count) {
  for (int i = 0; i < count; ++i) game.frame(kFrame);
}

// A finger on the element's centre, down and up a frame apart, as the page sends it.
void touch(WebGame& game, const std::string& name) {
  runtime::Rect r;
  ASSERT_TRUE(game.rect(name, r)) << name;
  const runtime::Vec2 centre = r.centre();
  game.pointer(0, centre);
  frames(game, 1);
  game.pointer(2, centre);
  frames(game, 30);
}

// What the data folder holds, to tell the frames that wrote a file: a save renames a new
// file into place, so its inode changes even where times are kept in whole seconds.
using Written = std::map<std::string, std::tuple<ino_t, off_t, long long>>;
Written written(const fs::path& dir) {
  Written out;
  for (const auto& entry : fs::directory_iterator(dir)) {
    struct stat info {};
    if (::stat(entry.path().c_str(), &info) != 0) continue;
    out[entry.path().filename().string()] = {info.st_ino, info.st_size,
                                             static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
  }
  return out;
}

TEST(WebFrame, ASteadyFrameOfTheMainScreenWithAShopOpenAllocatesNothing) {
  app::ScriptHarness harness;
  // Coins to spend: the shop's rows flip between affordable and not as the balance grows.
  fs::copy_file(fs::path(COINRIG_FIXTURES_DIR) / "saves/ScoreData_sample.data", harness.dir() / "score.data");
  app::HostOptions options{harness.dir(), COINRIG_TEST_CONTENT_DIR, platform::PlatformId::Android, false, false, 1};
  options.backgroundSaves = false;  // as in the browser: a frame's saves are written at its end
  WebGame game(options);
  ASSERT_TRUE(game.start(1));
  frames(game, 60);
  touch(game, "menu_button");
  touch(game, "shop_cpu");
  // Every picture, label and clip of the screen seen once; the periodic saves and label
  // refreshes run at least once.
  frames(game, 10 * 60);
  ASSERT_GT(game.draws().size(), 100u);

  // Ten seconds: fifty label refreshes, ten income ticks and their saves.
  constexpr int kFrames = 10 * 60;
  int steady = 0, saving = 0;
  std::size_t steadyAllocations = 0, savingAllocations = 0;
  auto files = written(harness.dir());
  for (int i = 0; i < kFrames; ++i) {
    std::size_t count = 0;
    {
      AllocationCounter counter;
      game.frame(kFrame);
      count = counter.count();
    }
    auto now = written(harness.dir());
    if (now != files) {
      ++saving;
      savingAllocations += count;
    } else {
      ++steady;
      steadyAllocations += count;
    }
    files = std::move(now);
  }
  EXPECT_EQ(steadyAllocations, 0u) << "over " << steady << " frames that saved nothing";
  // Saves stay a few frames a second: a save in every frame would hide the frames above.
  EXPECT_GE(saving, 5);
  EXPECT_LE(saving, 25);
  RecordProperty("saving_frames", saving);
  if (saving > 0) RecordProperty("allocations_per_saving_frame", static_cast<int>(savingAllocations / static_cast<std::size_t>(saving)));
}

}  // namespace
}  // namespace coinrig::web
