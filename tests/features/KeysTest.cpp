// The game's keys, through the one mapping the window and the browser share, on the real
// main screen.

#include <gtest/gtest.h>

#include <string>

#include "DataPanel.h"
#include "GameHost.h"
#include "KeyActions.h"
#include "ScriptHarness.h"
#include "boosts/Overclock.h"
#include "coinrig/runtime/Screen.h"
#include "economy/ScoreFormat.h"
#include "shell/SlideMenu.h"
#include "shops/BuyAmount.h"

namespace coinrig::app {
namespace {

// Drives the game's keys against a launched main screen and reads the screen back to see what each
// key did. The fixture opens a host on the harness's own directory, launches the game and lets a
// second pass, so its tests begin with the tutorial up. Tests then press keys by name or close
// panels as the back gesture does, and compare the returned outcome with the state of elements and
// components. The KeysScript tests send keys as script commands instead and check the JSON lines
// the script prints.
class Keys : public ::testing::Test {
 protected:
  Keys() : host_(HostOptions{harness_.dir(), COINRIG_TEST_CONTENT_DIR, platform::PlatformId::Android, false, false, 1}) {
    host_.launch(1);
    advance(1);
  }

  // Runs frames of a sixtieth of a second until the loop's clock reaches the end, so a wait can
  // overshoot by less than a frame. Each frame is given as an absolute time, one step past the
  // present.
  void advance(double seconds) {
    const platform::Ticks end = host_.loop().now() + platform::ticksFromSeconds(seconds);
    while (host_.loop().now() < end) host_.runtime().runFrame(host_.loop().now() + platform::kTicksPerSecond / 60);
  }

  runtime::Screen& screen() { return *host_.runtime().screen(); }
  runtime::Element& element(const char* name) { return *screen().find(name); }
  // The address is a bare component name or "object/Component". It must name a component of type T
  // on the current screen, since the cast's result is dereferenced at once.
  template <class T>
  T& component(const char* address) {
    return *dynamic_cast<T*>(screen().findComponent(address));
  }
  KeyOutcome press(const char* key) { return pressKey(host_, key); }

  // Declared before the host, which is built from its directory and destroyed before it.
  ScriptHarness harness_;
  GameHost host_;
};

// Counting down from 5 makes each key switch away from the list the key before it showed. The menu
// starts closed, so the tabs themselves must have opened it.
TEST_F(Keys, DigitsPickTheShopTabsAndBringTheMenuUp) {
  auto& menu = component<game::SlideMenu>("main_menu/SlideMenu");
  ASSERT_FALSE(menu.isOpen());
  const char* lists[] = {"cpu_list", "gpu_list", "ram_list", "psu_list", "cooling_list"};
  for (int tab = 5; tab >= 1; --tab) {
    EXPECT_EQ(press(std::to_string(tab).c_str()), KeyOutcome::Handled);
    for (int list = 0; list < 5; ++list) {
      // Keys count from 1 and the array from 0: key 4 must leave lists[3], psu_list, active and
      // the other four inactive.
      EXPECT_EQ(element(lists[list]).activeSelf(), list == tab - 1) << "key " << tab << ", " << lists[list];
    }
  }
  EXPECT_TRUE(menu.isOpen());
}

TEST_F(Keys, LettersMuteFormatAndBulkAmountInEitherCase) {
  auto& format = component<game::ScoreFormat>("ScoreFormat");
  auto& amount = component<game::BuyAmount>("BuyAmount");
  // The starting state is read, not assumed: one press must flip it and the second must bring it
  // back.
  const bool muted = element("cpu_sound").sound()->muted();
  EXPECT_EQ(press("M"), KeyOutcome::Handled);
  EXPECT_NE(element("cpu_sound").sound()->muted(), muted);
  EXPECT_EQ(press("m"), KeyOutcome::Handled);
  EXPECT_EQ(element("cpu_sound").sound()->muted(), muted);
  EXPECT_EQ(press("f"), KeyOutcome::Handled);
  EXPECT_EQ(format.getFormat(), game::ScoreFormat::kEngineering);
  EXPECT_EQ(press("B"), KeyOutcome::Handled);
  EXPECT_EQ(press("b"), KeyOutcome::Handled);
  EXPECT_EQ(amount.getAmount(), 100);
  // The amount must reach the stored preferences too, not just the component.
  EXPECT_EQ(host_.prefs().getInt("buyAmount"), 100);
  EXPECT_EQ(press("Q"), KeyOutcome::Ignored);
  // There are five shop tabs, so 6 lies just past the last one and does nothing.
  EXPECT_EQ(press("6"), KeyOutcome::Ignored);
}

TEST_F(Keys, ArrowsAndPagesScrollTheShownListWithinItsEnds) {
  // Key 1 puts the processor list on show, and scrolling acts on the list shown.
  ASSERT_EQ(press("1"), KeyOutcome::Handled);
  runtime::ScrollView& cpu = *element("cpu_shop").scrollView();
  runtime::ScrollView& gpu = *element("gpu_shop").scrollView();
  EXPECT_EQ(press("Up"), KeyOutcome::Handled);
  EXPECT_EQ(cpu.offset, 0) << "the top is the top";
  EXPECT_EQ(press("Down"), KeyOutcome::Handled);
  EXPECT_EQ(press("ArrowDown"), KeyOutcome::Handled);
  // One arrow press moves 130, so two give 260 and the press up below goes back to 130. Both
  // spellings of the key, "Down" and "ArrowDown", must count.
  EXPECT_EQ(cpu.offset, 260);
  EXPECT_EQ(press("ArrowUp"), KeyOutcome::Handled);
  EXPECT_EQ(cpu.offset, 130);
  // A page is the height of the visible part, read from the element, so the test holds if the
  // layout changes.
  const float page = element("cpu_shop").size().y;
  EXPECT_EQ(press("PageDown"), KeyOutcome::Handled);
  EXPECT_EQ(cpu.offset, 130 + page);
  // Far more pages than the list needs, so the offset must stop at content height less one page.
  for (int i = 0; i < 40; ++i) press("PageDown");
  const runtime::Element& content = *cpu.content();
  EXPECT_EQ(cpu.offset, content.size().y - page) << "the bottom is the bottom";
  EXPECT_EQ(gpu.offset, 0) << "a list out of sight stays where it was";
  press("2");
  press("PageDown");
  EXPECT_EQ(gpu.offset, element("gpu_shop").size().y);
}

TEST_F(Keys, EscapeClosesTheTopmostPanelFirstAndQuitsOnlyWhenNoneIsOpen) {
  screen().tap(element("tutorial_close"));  // the tutorial, up at every launch, would go first
  // Opens the main menu, the lowest of three layers: the ad, the overclock menu and this one.
  // Three presses of Escape peel them off in that order and a fourth quits.
  press("1");
  screen().tap(element("overclock_button"));  // opens the overclock menu and loads an ad
  // Gives the ad time to load before the watch button is tapped.
  advance(1.5);
  screen().tap(element("overclock_watch"));
  advance(0.1);
  // Without a playing ad the first Escape would close the overclock menu, and each later check
  // would be one step out.
  ASSERT_TRUE(host_.ads().playing());
  auto& overclock = component<game::SlideMenu>("overclock_menu/SlideMenu");
  auto& menu = component<game::SlideMenu>("main_menu/SlideMenu");
  ASSERT_TRUE(overclock.isOpen());
  ASSERT_TRUE(menu.isOpen());

  EXPECT_EQ(press("Escape"), KeyOutcome::Handled);
  EXPECT_FALSE(host_.ads().playing()) << "the ad goes first";
  EXPECT_TRUE(overclock.isOpen());
  EXPECT_EQ(press("Escape"), KeyOutcome::Handled);
  EXPECT_FALSE(overclock.isOpen());
  EXPECT_TRUE(menu.isOpen());
  EXPECT_EQ(press("Escape"), KeyOutcome::Handled);
  EXPECT_FALSE(menu.isOpen());
  EXPECT_EQ(press("Escape"), KeyOutcome::Quit);
}

TEST_F(Keys, TheBackGestureClosesWhatEscapeClosesButNeverTheGame) {
  EXPECT_TRUE(panelOpen(host_)) << "the tutorial is up at every launch";
  EXPECT_TRUE(closeTopmost(host_));
  EXPECT_FALSE(element("tavik_holder").shown());
  EXPECT_FALSE(panelOpen(host_));
  // With nothing open the call reports false, where Escape would answer Quit.
  EXPECT_FALSE(closeTopmost(host_));
  EXPECT_EQ(host_.runtime().screen(), &screen()) << "the game goes on";

  // The statistics panel is opened first and still closes first: the order follows what is drawn
  // on top, not what was opened last.
  screen().tap(element("stats_button"));
  screen().tap(element("overclock_button"));
  ASSERT_TRUE(element("stats_panel").shown());
  EXPECT_TRUE(panelOpen(host_));
  EXPECT_TRUE(closeTopmost(host_));
  EXPECT_FALSE(element("stats_panel").shown()) << "the panel drawn on top goes first";
  EXPECT_TRUE(component<game::SlideMenu>("overclock_menu/SlideMenu").isOpen());
  EXPECT_TRUE(closeTopmost(host_));
  EXPECT_FALSE(component<game::SlideMenu>("overclock_menu/SlideMenu").isOpen());
  EXPECT_FALSE(panelOpen(host_));
}

TEST(KeysScript, APanelAddedInDataAloneOpensByItsKeyAndClosesWithEscape) {
  ScriptHarness harness;
  ScriptOptions options;
  options.contentDir = contentWithDataPanel(COINRIG_TEST_CONTENT_DIR, harness.dir());
  // Only the element and screen commands print a line, so the four results below match those four
  // commands in order.
  const auto r = harness.run(
      "launch main\nadvance 1\ntap tutorial_close\nkey p\nelement fixture_panel\n"
      "key Escape\nelement fixture_panel\nscreen\nkey Escape\nscreen\n",
      options);
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(r.lines[0]["shown"], true);
  EXPECT_EQ(r.lines[1]["shown"], false) << "Escape closed the panel";
  EXPECT_EQ(r.lines[2]["screen"], 1) << "and not the game";
  EXPECT_EQ(r.lines[3]["screen"], nullptr);
}

TEST(KeysScript, EscapeWithNothingOpenClosesTheGame) {
  ScriptHarness harness;
  // Key 2 opens the menu, so the first Escape has something to close and leaves screen 1 up; the
  // second finds nothing open and ends the game.
  const auto r = harness.run("launch main\nadvance 1\ntap tutorial_close\nkey 2\nkey Escape\nscreen\nkey Escape\nscreen\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(r.lines[0]["screen"], 1);
  EXPECT_EQ(r.lines[1]["screen"], nullptr);
}

// A misspelt key would otherwise pass a QA script that tests nothing.
TEST(KeysScript, AnUnknownKeyIsAnErrorThatStopsTheRun) {
  ScriptHarness harness;
  const auto r = harness.run("launch main\nadvance 1\nkey Esc\nscreen\n");
  EXPECT_EQ(r.status, 1);
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0], nlohmann::json({{"error", "unknown key 'Esc'"}, {"line", 3}}));
}

}  // namespace
}  // namespace coinrig::app
