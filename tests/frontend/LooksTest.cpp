// What a player sees, checked on the window's own draw list: every text fits its label, the
// controls a player must tap are not covered, the tutorial stays inside the screen at every
// step and the task manager cannot be dragged away.

#include <gtest/gtest.h>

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
  // Each control can be tapped by a finger where it is drawn.
  void expectReachable(const std::string& what, const std::vector<std::string>& controls) {
    SCOPED_TRACE(what);
    const auto& items = h.window().renderer().drawList();
    for (const std::string& name : controls) {
      const runtime::TouchReach reach = runtime::touchReach(items, h.element(name), kCanvas);
      EXPECT_EQ(reach.kind, runtime::TouchReach::Kind::Touchable)
          << name << (reach.cover != nullptr ? " covered by " + reach.cover->name() : std::string());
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
  // Buys through the shops' own bindings, whether or not the row is scrolled into view.
  void buy(const std::string& row) { h.window().host().runtime().screen()->tap(h.element(row)); }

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
  const std::vector<std::string> bubble = {"tutorial_tap", "tutorial_close"};
  for (int step = 0; step <= 12; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    h.run(3.5);  // the sentence types itself out
    expectInside("tavik_tech_tips");
    expectInside("dialog_text");
    expectTextsFit("tutorial step " + std::to_string(step));
    expectReachable("tutorial step " + std::to_string(step), bubble);
    h.tap("tutorial_tap");  // the thirteenth ends it
  }
  h.run(0.1);
  EXPECT_FALSE(h.element("tavik_holder").shown()) << "gone after the last step";
  expectReachable("after the tutorial", {"tutorial_replay"});
  h.tap("tutorial_replay");
  h.run(0.1);
  EXPECT_TRUE(h.element("tavik_holder").shown());
}

TEST_F(Looks, TheControlsAPlayerMustTapAreNotCovered) {
  GameWindow& w = open(1e6);
  expectReachable("fresh, tutorial up",
                  {"tutorial_tap", "tutorial_close", "tutorial_replay", "menu_button", "mute_button",
                   "format_button", "overclock_button", "signin_button", "leaderboard_button", "specs_button"});
  closeTutorial();
  h.openMenu();
  std::vector<std::string> shop = kTabs;
  shop.push_back("cpu_0");
  expectReachable("shop open", shop);
  h.tap("shop_ram");
  h.run(0.6);
  h.tap("shop_gpu");
  h.run(0.6);
  expectReachable("card shop", {"gpu1_0"});
  h.tap("menu_button");
  h.run(1.0);
  h.tap("specs_button");
  h.run(0.1);
  expectReachable("specs", {"specs_panel", "specs_button"});
  h.tap("specs_panel");
  h.run(0.1);
  EXPECT_FALSE(h.element("specs_panel").shown());

  h.tap("overclock_button");
  h.run(1.5);
  expectReachable("overclock menu", {"overclock_watch", "overclock_button"});
  h.tap("overclock_watch");
  h.run(0.5);
  ASSERT_TRUE(w.host().ads().playing());
  expectReachable("ad", {"ad_close"});
  h.tap("ad_close");
  h.run(0.2);
  w.host().games().setSignedIn(true);
  h.tap("leaderboard_button");
  h.run(0.1);
  expectReachable("leaderboard", {"leaderboard_close"});
  h.tap("leaderboard_close");
  h.run(0.1);
  w.host().games().setSignedIn(false);
  h.tap("signin_button");
  h.run(0.1);
  expectReachable("sign-in", {"signin_close"});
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
  for (int n = 0; n < 50; ++n) buy("cpu_" + std::to_string(n));
  buy("shop_gpu");
  buy("gpu1_34");
  for (int n = 0; n < 50; ++n) buy("gpu1_" + std::to_string(n));
  h.run(0.6);
  buy("gpu_page_2");
  for (int n = 0; n < 50; ++n) buy("gpu2_" + std::to_string(n));
  buy("shop_ram");
  for (int page = 1; page <= 4; ++page) {
    h.run(0.6);
    buy("ram_page_" + std::to_string(page));
    for (int n = 0; n < 50; ++n) buy("ram" + std::to_string(page) + "_" + std::to_string(n));
  }
  buy("shop_psu");
  for (int n = 0; n < 17; ++n) buy("psu_" + std::to_string(n));
  buy("shop_cooling");
  for (int n = 0; n < 50; ++n) buy("cooling_" + std::to_string(n));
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
