// What a player sees, checked on the window's own draw list: every text fits its label, the
// controls a player must tap are not covered, the tutorial stays inside the screen at every
// step and the task manager cannot be dragged away.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "WindowHarness.h"
#include "coinrig/runtime/Scene.h"

namespace coinrig::app {
namespace {

constexpr Vec2 kCanvas{1080, 1920};
// Rasterised text lands on whole pixels: half a window pixel of slack, in interface units.
constexpr float kSlack = 1.5f;

// Every text of the last frame against its label's rectangle.
void expectTextsFit(WindowHarness& h, const std::string& what) {
  SCOPED_TRACE(what);
  const auto& texts = h.window().renderer().drawnTexts();
  ASSERT_FALSE(texts.empty());
  for (const auto& t : texts) {
    if (t.label.width() <= 0) continue;
    const std::string text = t.element->name() + " '" + t.element->label()->text() + "'";
    EXPECT_LE(t.text.width(), t.label.width() + kSlack) << text;
    EXPECT_LE(t.text.height(), t.label.height() + kSlack) << text;
  }
}

class Looks : public ::testing::Test {
 protected:
  GameWindow& open(double balance = 0) {
    if (balance > 0) h.writeBalance(balance);
    return h.open(1, false);
  }
  void closeTutorial() {
    h.tap("tutorial_close");
    h.run(0.1);
  }
  void expectTextsFit(const std::string& what) { app::expectTextsFit(h, what); }
  // A finger at the middle of each control, where it is drawn, taps that control.
  void expectMiddleTaps(const std::string& what, const std::vector<std::string>& controls) {
    SCOPED_TRACE(what);
    const auto& items = h.window().renderer().drawList();
    for (const std::string& name : controls) {
      const Rect r = h.drawnRect(name);
      ASSERT_FALSE(r.empty()) << name << " is not drawn";
      runtime::Element* hit = runtime::hitTest(items, r.centre());
      EXPECT_EQ(runtime::tapTargetOf(hit), &h.element(name))
          << name << " is under " << (hit != nullptr ? hit->name() : std::string("nothing"));
    }
  }
  void expectInside(const std::string& name) {
    const Rect r = h.drawnRect(name);
    ASSERT_FALSE(r.empty()) << name;
    EXPECT_GE(r.x0, -0.5f) << name;
    EXPECT_GE(r.y0, -0.5f) << name;
    EXPECT_LE(r.x1, kCanvas.x + 0.5f) << name;
    EXPECT_LE(r.y1, kCanvas.y + 0.5f) << name;
  }

  WindowHarness h;
};

const std::vector<std::string> kTabs = {"shop_cpu", "shop_gpu", "shop_ram", "shop_psu", "shop_cooling"};

TEST(LooksText, LongBalancesAndEveryListFitTheirLabelsInBothFormats) {
  for (const double balance : {1e15, 1e30}) {
    for (const bool engineering : {false, true}) {
      const std::string what = std::to_string(balance) + (engineering ? " engineering" : " normal");
      WindowHarness h;
      h.writeBalance(balance);
      h.open(1, false);
      h.tap("tutorial_close");
      if (engineering) h.tap("format_button");
      h.run(0.5);
      expectTextsFit(h, what + ", rig");
      h.openMenu();
      for (const std::string& tab : kTabs) {
        h.tap(tab);
        h.run(0.6);
        expectTextsFit(h, what + ", " + tab);
      }
    }
  }
}

TEST_F(Looks, TheTutorialStaysInsideTheScreenAndItsBubbleAnswersAtEveryStep) {
  open();
  // The bubble and the buttons beside the rig: nothing of the tour sits over them. While it
  // speaks of the processor (its first two steps) the bubble sits at the foot of the screen,
  // over the shop's header: its X takes it away.
  const std::vector<std::string> controls = {"tutorial_tap",  "tutorial_close",     "tutorial_replay",
                                             "signin_button", "leaderboard_button", "mute_button",
                                             "format_button", "overclock_button",   "specs_button"};
  std::string firstSentence;
  for (int step = 0; step <= 12; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    h.run(3.5);  // the sentence types itself out
    if (step == 0) firstSentence = h.element("dialog_label").label()->text();
    expectInside("tavik_tech_tips");
    expectInside("dialog_text");
    expectTextsFit("tutorial step " + std::to_string(step));
    expectMiddleTaps("tutorial step " + std::to_string(step), controls);
    if (step < 1 || step > 2) expectMiddleTaps("tutorial step " + std::to_string(step), {"menu_button"});
    h.tap("tutorial_tap");  // the thirteenth ends it
  }
  h.run(0.1);
  EXPECT_FALSE(h.element("tavik_holder").shown()) << "gone after the last step";
  expectMiddleTaps("after the tutorial", {"tutorial_replay", "specs_button", "menu_button"});
  h.tap("tutorial_replay");
  h.run(0.1);
  EXPECT_TRUE(h.element("tavik_holder").shown());
  // Closed half-way through, then brought back from its beginning.
  h.tap("tutorial_tap");
  h.tap("tutorial_tap");
  h.run(1.0);
  closeTutorial();
  EXPECT_FALSE(h.element("tavik_holder").shown());
  EXPECT_FALSE(h.element("cpu_mask").shown() && h.element("cpu_mask").image()->enabled()) << "its highlight goes too";
  expectMiddleTaps("closed", {"menu_button", "tutorial_replay"});
  h.tap("tutorial_replay");
  h.run(3.0);
  EXPECT_TRUE(h.element("tavik_holder").shown());
  EXPECT_EQ(h.element("dialog_label").label()->text(), firstSentence) << "from its beginning";
}

// One list of shop rows: the tab (and page) that shows it, its scroll view, its rows.
struct ShopList {
  const char* tab;
  const char* page;
  const char* view;
  const char* prefix;
  int rows;
};

TEST_F(Looks, EveryRowOfEveryListTakesAFingerOnceScrolledIntoView) {
  open(1e30);
  closeTutorial();
  // The unlock entries first, so every page of the card and memory shops shows.
  for (const char* row : {"shop_gpu", "gpu1_34", "shop_ram", "ram_page_1", "ram1_24", "ram_page_2", "ram2_39",
                          "ram_page_3", "ram3_49"}) {
    h.buy(row);
    h.run(0.6);
  }
  runtime::Screen& screen = *h.window().host().runtime().screen();
  const auto listed = [&screen](const std::string& row) {
    const runtime::Element* e = screen.find(row);
    return e != nullptr && !e->destroyed();
  };
  for (const char* unlock : {"gpu1_34", "ram1_24", "ram2_39", "ram3_49"}) ASSERT_FALSE(listed(unlock)) << unlock;
  h.openMenu();
  const std::vector<ShopList> lists = {
      {"shop_cpu", nullptr, "cpu_shop", "cpu_", 50},          {"shop_gpu", "gpu_page_1", "gpu_shop", "gpu1_", 50},
      {"shop_gpu", "gpu_page_2", "gpu_shop", "gpu2_", 50},    {"shop_ram", "ram_page_1", "ram_shop", "ram1_", 50},
      {"shop_ram", "ram_page_2", "ram_shop", "ram2_", 50},    {"shop_ram", "ram_page_3", "ram_shop", "ram3_", 50},
      {"shop_ram", "ram_page_4", "ram_shop", "ram4_", 50},    {"shop_psu", nullptr, "psu_shop", "psu_", 17},
      {"shop_cooling", nullptr, "cooling_shop", "cooling_", 50}};
  for (const ShopList& list : lists) {
    SCOPED_TRACE(list.prefix);
    h.tap(list.tab);
    h.run(0.6);
    if (list.page != nullptr) {
      h.tap(list.page);
      h.run(0.6);
    }
    const Vec2 over = h.drawnRect(list.view).centre();
    h.wheel(over, 200);  // back to the top
    std::vector<bool> seen(static_cast<std::size_t>(list.rows), false);
    for (int notch = 0; notch < 200; ++notch) {
      std::vector<std::string> whole;
      for (int n = 0; n < list.rows; ++n) {
        const std::string row = list.prefix + std::to_string(n);
        if (!listed(row)) {  // an unlock entry, bought
          seen[static_cast<std::size_t>(n)] = true;
          continue;
        }
        const Rect drawn = h.drawnRect(row);
        if (drawn.empty() || drawn.height() + 0.5f < h.placedRect(row).height()) continue;
        whole.push_back(row);
        seen[static_cast<std::size_t>(n)] = true;
      }
      EXPECT_FALSE(whole.empty()) << "notch " << notch;
      expectMiddleTaps("notch " + std::to_string(notch), whole);
      if (std::all_of(seen.begin(), seen.end(), [](bool b) { return b; })) break;
      h.wheel(over, -1);
    }
    for (int n = 0; n < list.rows; ++n)
      EXPECT_TRUE(seen[static_cast<std::size_t>(n)]) << list.prefix << n << " never shows whole";
  }
  // The buttons beside the rig and above the shop, with a list open.
  expectMiddleTaps("shop open", {"menu_button", "buy_amount", "stats_button", "mute_button", "format_button",
                                 "overclock_button", "signin_button", "leaderboard_button", "tutorial_replay"});
}

TEST_F(Looks, TheSideButtonsAndEveryPanelsCloseControlTakeAFinger) {
  GameWindow& w = open(1e6);
  expectMiddleTaps("tutorial up", {"tutorial_close", "tutorial_replay", "menu_button", "mute_button",
                                   "format_button", "overclock_button", "signin_button", "leaderboard_button",
                                   "specs_button"});
  closeTutorial();
  h.openMenu();
  h.tap("stats_button");
  h.run(0.3);
  expectMiddleTaps("statistics", {"stats_close", "save_export", "save_import"});
  h.tap("stats_close");
  h.run(0.3);
  h.tap("menu_button");
  h.run(1.0);
  h.tap("specs_button");
  h.run(0.2);
  expectMiddleTaps("specs", {"specs_panel", "specs_button"});
  h.tap("specs_panel");
  h.run(0.2);
  h.tap("overclock_button");
  h.run(1.5);
  expectMiddleTaps("overclock menu", {"overclock_watch", "overclock_button"});
  h.tap("overclock_watch");
  h.run(0.5);
  ASSERT_TRUE(w.host().ads().playing());
  expectMiddleTaps("ad", {"ad_close"});
  h.tap("ad_close");
  h.run(0.2);
  w.host().games().setSignedIn(true);
  h.tap("leaderboard_button");
  h.run(0.2);
  expectMiddleTaps("leaderboard", {"leaderboard_close"});
  h.tap("leaderboard_close");
  h.run(0.2);
  w.host().games().setSignedIn(false);
  h.tap("signin_button");
  h.run(0.2);
  expectMiddleTaps("sign-in", {"signin_close"});
  h.tap("signin_close");
  // Memory earns while the game is closed: the next launch shows the payout, the tutorial
  // beginning again beside it.
  h.buy("shop_ram");
  h.buy("ram1_0");
  h.run(6.0);  // the clock stamp is taken every five seconds
  w.host().quit();
  h.deviceClock().advance(3600 * platform::kTicksPerSecond);
  w.host().launch(1);
  h.run(1.0);
  ASSERT_TRUE(h.element("offline_panel").shown());
  expectMiddleTaps("offline earnings", {"offline_collect", "offline_double"});
}

TEST_F(Looks, TheTaskManagerIsKeptOnTheScreenWhereverItIsDragged) {
  open();
  closeTutorial();
  for (const float to : {1900.0f, 2600.0f, 20.0f, -700.0f}) {
    SCOPED_TRACE(to);
    const Rect title = h.drawnRect("task_manager_title");
    h.drag(title.centre(), {title.centre().x, to});
    h.run(0.1);
    expectInside("task_manager");
  }
}

TEST_F(Looks, ALateGameRigShowsItsBestPartsAndItsTextsFit) {
  open(1e30);
  closeTutorial();
  h.buyEveryRow();
  h.run(1.0);
  EXPECT_EQ(h.element("cpu_socket").image()->picture(), "cpus/cpu50");
  EXPECT_EQ(h.element("psu_unit").image()->picture(), "psus/psu17");
  EXPECT_EQ(h.element("ram_slot_4").image()->picture(), "rams/ram50");
  EXPECT_TRUE(h.element("gpu2_title").shown()) << "a second card shows its readings";
  expectTextsFit("late game");
  h.tap("specs_button");
  h.run(0.2);
  expectTextsFit("late game specs");
}

}  // namespace
}  // namespace coinrig::app
