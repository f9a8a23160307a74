// The opening screen through `coinrig script`: the boot bar, the switch to the loading
// element and the countdown that brings up the main screen.

#include <gtest/gtest.h>

#include "ShellScript.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

// The bar's width after `passes` GUI passes from the authored 1, added up in single precision
// as the game does.
float barAfter(int passes) {
  float x = 1.0f;
  for (int i = 0; i < passes; ++i) {
    if (x < 8.0f) x += 0.04f;
  }
  return x;
}

TEST(Boot, TheMainScreenComesOnTheFrameOfTheThirdCountdownTick) {
  ScriptHarness harness;
  Script script;
  const auto atLaunch = script.print("screen");
  const auto countAtLaunch = script.print("inspect Loading");
  script.run("frames 1");
  const auto countAfterFirstTick = script.print("inspect Loading");
  script.run("frames 118");  // 119 frames: 1.983 s, two ticks behind us
  const auto screenBefore = script.print("screen");
  const auto countBefore = script.print("inspect Loading");
  script.run("frames 1");  // 2 s: the third tick
  const auto screenAfter = script.print("screen");
  const auto result = harness.run("launch\n" + script.text());
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result[atLaunch]["screen"], 0);
  EXPECT_EQ(result[countAtLaunch]["fields"]["animationTime"], 3);
  EXPECT_EQ(result[countAfterFirstTick]["fields"]["animationTime"], 2);
  EXPECT_EQ(result[screenBefore]["screen"], 0);
  EXPECT_EQ(result[countBefore]["fields"]["animationTime"], 1);
  EXPECT_EQ(result[screenAfter]["screen"], 1);
}

TEST(Boot, TheBarWidensOnlySidewaysThenGivesWayToTheLoadingElement) {
  // At 120 frames a second the bar is full before the countdown ends: 176 passes of growth
  // (the 175th leaves it just below 8), the switch on the 177th.
  struct Row {
    int frame;
    bool bootShown;
    int screen;
  };
  const Row rows[] = {{1, true, 0},    {10, true, 0},  {175, true, 0}, {176, true, 0},
                      {177, false, 0}, {239, false, 0}, {240, false, 1}};
  ScriptHarness harness;
  Script script;
  struct Lines {
    Printed bar, boot, loading, screen;
  };
  std::vector<Lines> printed;
  int at = 0;
  for (const Row& row : rows) {
    script.run("frames " + std::to_string(row.frame - at));
    at = row.frame;
    if (row.screen == 0) {
      printed.push_back({script.print("element loading_bar"), script.print("element bios_boot"),
                         script.print("element loading_screen"), script.print("screen")});
    } else {
      printed.push_back({{}, {}, {}, script.print("screen")});
    }
  }
  ScriptOptions options;
  options.fps = 120;
  const auto result = harness.run("launch\n" + script.text(), options);
  ASSERT_EQ(result.status, 0);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE("frame " + std::to_string(row.frame));
    EXPECT_EQ(result[printed[i].screen]["screen"], row.screen);
    if (row.screen != 0) continue;
    const json& scale = result[printed[i].bar]["scale"];
    EXPECT_EQ(scale[0].get<float>(), barAfter(row.frame));
    EXPECT_EQ(scale[1].get<float>(), 1.0f);
    EXPECT_EQ(result[printed[i].boot]["shown"], row.bootShown);
    EXPECT_EQ(result[printed[i].loading]["shown"], !row.bootShown);
  }
}

}  // namespace
}  // namespace coinrig::app
