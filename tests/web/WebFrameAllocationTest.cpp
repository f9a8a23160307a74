// The page's frame (the game's step, the draw list and the sound changes) on the busiest
// main screen must not allocate once its pictures, labels and clips have been seen: the
// browser runs it sixty times a second. The frames that write a save (the score every game
// second, the clock stamps and the statistics every five) allocate nothing either: the
// file bytes, paths, the best-score report and its log line all reuse what the first
// seconds made.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <set>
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

// How the saves of a frame reach the disk.
struct Writing {
  const char* name;
  bool background;  // the desktop's writer (its thread, and the flushing caller)
  bool afterFrame;  // the page's task after the frame; neither: at the frame's end
  bool sync;
};

void PrintTo(const Writing& writing, std::ostream* out) { *out << writing.name; }

class WebFrame : public ::testing::TestWithParam<Writing> {};

TEST_P(WebFrame, ASteadyFrameOfTheMainScreenWithAShopOpenAndAFrameThatSavesAllocateNothing) {
  const Writing writing = GetParam();
  app::ScriptHarness harness;
  // Coins to spend: the shop's rows flip between affordable and not as the balance grows.
  fs::copy_file(fs::path(COINRIG_FIXTURES_DIR) / "saves/ScoreData_sample.data", harness.dir() / "score.data");
  app::HostOptions options{harness.dir(), COINRIG_TEST_CONTENT_DIR, platform::PlatformId::Android, false, writing.sync, 1};
  options.backgroundSaves = writing.background;
  options.savesAfterFrame = writing.afterFrame;
  WebGame game(options);
  ASSERT_TRUE(game.start(1));
  // A frame's saves are written once this returns (by the page's task after it, or the
  // writer's thread), so they are counted with the frame that made them and show in the
  // folder after it.
  const auto frame = [&] {
    game.frame(kFrame);
    if (writing.afterFrame && game.savesPending()) game.writeSaves();
    if (writing.background) game.host().saves().flush();
  };
  frames(game, 60);
  touch(game, "menu_button");
  touch(game, "shop_cpu");
  // Every picture, label and clip of the screen seen once; each periodic save written a few
  // times, so that every buffer its bytes pass through has grown to their size.
  for (int i = 0; i < 20 * 60; ++i) frame();
  ASSERT_GT(game.draws().size(), 90u);

  // Ten seconds: fifty label refreshes, ten income ticks and their saves, two clock stamps
  // and two statistics files.
  constexpr int kFrames = 10 * 60;
  int steady = 0, saving = 0;
  std::size_t steadyAllocations = 0, savingAllocations = 0;
  std::set<std::string> changed;
  auto files = written(harness.dir());
  for (int i = 0; i < kFrames; ++i) {
    std::size_t count = 0;
    {
      AllocationCounter counter;
      frame();
      count = counter.count();
    }
    auto now = written(harness.dir());
    if (now != files) {
      ++saving;
      savingAllocations += count;
      for (const auto& [name, stamp] : now) {
        if (const auto was = files.find(name); was == files.end() || was->second != stamp) changed.insert(name);
      }
    } else {
      ++steady;
      steadyAllocations += count;
    }
    files = std::move(now);
  }
  EXPECT_EQ(steadyAllocations, 0u) << "over " << steady << " frames that saved nothing";
  EXPECT_EQ(savingAllocations, 0u) << "over " << saving << " frames that saved";
  // Saves stay a few frames a second: a save in every frame would hide the frames above.
  EXPECT_GE(saving, 5);
  EXPECT_LE(saving, 25);
  for (const char* file : {"score.data", "prefs.json", "stats.json"}) {
    EXPECT_TRUE(changed.count(file) == 1) << file << " was not written in the frames counted";
  }
  RecordProperty("saving_frames", saving);
  RecordProperty("allocations_in_saving_frames", static_cast<int>(savingAllocations));
}

// The page's way, the frame's end (a platform without threads or tasks), and natively the
// desktop's writer with every file synced.
constexpr Writing kWritings[] = {
    {"InThePagesTaskAfterTheFrame", false, true, false},
    {"AtTheFramesEnd", false, false, false},
#ifndef __EMSCRIPTEN__
    {"ByTheDesktopsWriterSynced", true, false, true},
#endif
};

INSTANTIATE_TEST_SUITE_P(Saves, WebFrame, ::testing::ValuesIn(kWritings),
                         [](const ::testing::TestParamInfo<Writing>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace coinrig::web
