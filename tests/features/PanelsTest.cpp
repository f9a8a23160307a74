// What the panels and overlays do for a player: the offline panel takes every touch under
// it, the task manager lists a card only once one is in, a shop tab brings the menu up, and
// the leaderboard says where it cannot come.

#include <gtest/gtest.h>

#include <string>

#include "ScriptHarness.h"
#include "../boosts/BoostScript.h"

namespace coinrig::app {
namespace {

TEST(Panels, TheOfflinePanelTakesEveryTouchUnderItUntilCollected) {
  ScriptHarness harness;
  writeTwoCoinsPerSecondOffline(harness);
  auto r = harness.run(
      "launch main\nadvance 0.2\nquit\nclock shift 3600\nlaunch main\nadvance 0.5\ntap tutorial_close\n"
      "tap shop_cpu\nadvance 1\nelement offline_panel\nelement cpu_0\ninspect CPUShop\ntap cpu_0\n"
      "tap offline_collect\nadvance 0.1\ntap cpu_0\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(r.out("element offline_panel")["shown"], true);
  // Before the collect every control under the panel, the tutorial's and the shop's, is
  // out of a finger's reach; after it, none.
  ASSERT_EQ(r.taps.size(), 3u);
  const char* covered[] = {"tutorial_close", "shop_cpu", "cpu_0"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(r.taps[i]["tap"], covered[i]);
    EXPECT_EQ(r.taps[i]["reason"], "covered");
    EXPECT_EQ(r.taps[i]["by"], "offline_backdrop");
  }
}

TEST(Panels, TheTaskManagerListsACardOnlyOnceOneIsInItsSlot) {
  ScriptHarness harness;
  const std::string look = "element gpu_title\nelement gpu_temp\nelement gpu_graph\n";
  auto r = harness.run("launch main\nadvance 1\n" + look + "inspect Score\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  for (const char* e : {"element gpu_title", "element gpu_temp", "element gpu_graph"}) EXPECT_EQ(r.out(e)["shown"], false) << e;

  ScriptHarness rich;
  writeRecord(rich, persistence::ScoreData{1e6, 1e6});
  auto bought = rich.run("launch main\nadvance 1\ntap shop_gpu\ntap gpu1_0\nadvance 0.2\n" + look +
                         "quit\nlaunch main\nadvance 1\n" + look);
  ASSERT_EQ(bought.status, 0) << bought.lines.back();
  for (const char* e : {"element gpu_title", "element gpu_temp", "element gpu_graph"}) {
    EXPECT_EQ(bought.out(e)["shown"], true) << e;
    EXPECT_EQ(bought.out(e, 1)["shown"], true) << e << " after a relaunch";
  }
}

TEST(Panels, AShopTabBringsTheClosedMenuUpOnItsList) {
  ScriptHarness harness;
  auto r = harness.run("launch main\nadvance 1\ninspect main_menu/SlideMenu\ntap shop_ram\nadvance 1\n"
                       "inspect main_menu/SlideMenu\nelement ram1_0\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, "main_menu/SlideMenu")["open"], false);
  EXPECT_EQ(fields(r, "main_menu/SlideMenu", 1)["open"], true);
  EXPECT_EQ(r.out("element ram1_0")["shown"], true);
}

TEST(Panels, WithNoGamesServiceTheLeaderboardSaysItIsNotAvailableHere) {
  struct Case {
    const char* platform;
    const char* notice;
  };
  const Case cases[] = {{"other", "The leaderboard is not available here."},
                        {"android", "Sign in with ID to see the leaderboard."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.platform);
    ScriptHarness harness;
    ScriptOptions options;
    options.platform = *platform::parsePlatformId(c.platform);
    auto r = harness.run("launch main\nadvance 1\ngames signedout\ntap leaderboard_button\nadvance 0.1\nelement notice\n",
                         options);
    ASSERT_EQ(r.status, 0) << r.lines.back();
    EXPECT_EQ(r.out("element notice")["text"], c.notice);
  }
}

}  // namespace
}  // namespace coinrig::app
