// Sliding menus through `coinrig script`: the main menu of the real screen eased and dragged,
// and three menus side by side on a fixture screen for what one menu does to the others.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "ShellScript.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

// The main menu slides between these heights (its authored place and its marker's).
constexpr float kClosedY = -230;
constexpr float kOpenY = 330;

std::string shortest(float value) { return runtime::inspectValue(value).dump(); }

TEST(SlideMenu, EachFixedStepLeavesEightyFivePercentOfTheWayAndTurnsTheArrow) {
  // 50 frames a second: one fixed step of 0.02 s per frame.
  ScriptHarness harness;
  Script script;
  const auto arrowClosed = script.print("element menu_arrow");
  script.run("tap menu_button");
  std::vector<Printed> opening;
  for (int i = 0; i < 20; ++i) {
    script.run("frames 1");
    opening.push_back(script.print("element main_menu"));
  }
  const auto arrowOpen = script.print("element menu_arrow");
  script.run("tap menu_button");
  script.run("frames 1");
  const auto arrowClosedAgain = script.print("element menu_arrow");
  ScriptOptions options;
  options.fps = 50;
  const auto result = harness.run("launch main\n" + script.text(), options);
  ASSERT_EQ(result.status, 0);

  EXPECT_EQ(result[arrowClosed]["rotation"], 0);
  float remaining = kOpenY - kClosedY;
  for (std::size_t i = 0; i < opening.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i + 1));
    const json& menu = result[opening[i]];
    const float now = kOpenY - positionY(menu);
    EXPECT_NEAR(now / remaining, 0.85, 1e-4);
    EXPECT_EQ(menu["position"][0], 540);  // only up and down
    remaining = now;
  }
  // Below a tenth of the way after 15 steps (0.3 s).
  EXPECT_LT(kOpenY - positionY(result[opening[14]]), 0.1f * (kOpenY - kClosedY));
  EXPECT_GT(kOpenY - positionY(result[opening[13]]), 0.1f * (kOpenY - kClosedY));
  EXPECT_EQ(result[arrowOpen]["rotation"], 180);
  EXPECT_EQ(result[arrowClosedAgain]["rotation"], 0);
}

TEST(SlideMenu, ADragDecidesByWhereTheMenuEndedAgainstWhereItBegan) {
  // Moves at 10 steps: from 0 to 900 the pointer passes 90, 180, 270 (inside the range) and
  // then leaves it, so the menu is left at 270.
  struct Case {
    const char* name;
    const char* before;  // commands that set the menu up
    std::string drag;    // pointer from, pointer to (x 540)
    bool openAfter;
    std::optional<float> yRightAfter;  // where the drag left the menu
    float settlesAt;
  };
  const Case cases[] = {
      {"closed, pointer below the closed height", "", "-300 540 -250", false, kClosedY, kClosedY},
      {"closed, up past the open height", "", "0 540 900", true, 270.0f, kOpenY},
      {"open, pointer above the open height", "tap menu_button\nadvance 3", "1000 540 1200", true,
       std::nullopt, kOpenY},
      {"open, dragged down", "tap menu_button\nadvance 3", "300 540 -100", false, -100.0f, kClosedY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptHarness harness;
    Script script;
    script.run(c.before);
    script.run("drag main_menu 540 " + c.drag);
    const auto right = script.print("element main_menu");
    const auto menu = script.print("inspect main_menu/SlideMenu");
    script.run("advance 3");
    const auto settled = script.print("element main_menu");
    const auto result = harness.run("launch main\n" + script.text());
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(result[menu]["fields"]["open"], c.openAfter);
    EXPECT_EQ(result[menu]["fields"]["touching"], false);
    if (c.yRightAfter) {
      EXPECT_EQ(positionY(result[right]), *c.yRightAfter);
    }
    EXPECT_NEAR(positionY(result[settled]), c.settlesAt, 0.01);
  }
}

TEST(SlideMenu, ADragThatEndsWhereItBeganKeepsTheTargetEvenHalfwayThrough) {
  // Half way up, the menu is dragged from its own height back to it: the target stays open.
  ScriptHarness harness;
  const auto first = harness.run("launch main\ntap menu_button\nframes 4\nelement main_menu\n");
  ASSERT_EQ(first.status, 0);
  const float halfway = positionY(first.out("element main_menu"));
  ASSERT_GT(halfway, kClosedY);
  ASSERT_LT(halfway, kOpenY);

  const std::string at = shortest(halfway);
  Script script;
  script.run("tap menu_button");
  script.run("frames 4");
  script.run("drag main_menu 540 " + at + " 540 " + at);
  const auto afterDrag = script.print("inspect main_menu/SlideMenu");
  const auto placed = script.print("element main_menu");
  script.run("frames 1");
  const auto eased = script.print("element main_menu");
  ScriptHarness again;
  const auto result = again.run("launch main\n" + script.text());
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result[afterDrag]["fields"]["open"], true);
  EXPECT_EQ(positionY(result[placed]), halfway);
  EXPECT_GT(positionY(result[eased]), halfway);  // easing goes on upwards
}

// The fixture: menu_a and menu_b draggable, menu_c not; each opens 400 above where it starts
// (100 to 500).
struct Menus {
  Printed a, b, c;
};

Menus printMenus(Script& script) {
  return {script.print("inspect menu_a/SlideMenu"), script.print("inspect menu_b/SlideMenu"),
          script.print("inspect menu_c/SlideMenu")};
}

std::string openFlags(const ScriptHarness::Result& result, const Menus& menus) {
  std::string out;
  for (const Printed& line : {menus.a, menus.b, menus.c}) {
    out += result[line]["fields"]["open"].get<bool>() ? 'o' : '-';
  }
  return out;
}

TEST(SlideMenu, ADownwardDragClosesEveryMenuButCloseOnlyItsOwn) {
  ScriptHarness harness;
  Script script;
  const std::string openAll = "tap toggle_a\ntap toggle_b\ntap toggle_c\nadvance 1";
  script.run(openAll);
  const auto opened = printMenus(script);
  script.run("drag menu_a 200 450 200 150");
  const auto draggedDown = printMenus(script);
  script.run("advance 1");
  script.run(openAll);
  script.run("tap close_a");
  const auto closedA = printMenus(script);
  script.run("tap toggle_b");
  const auto toggledB = printMenus(script);
  script.run("tap toggle_a\nadvance 1");
  script.run("drag menu_b 600 150 600 450");
  const auto draggedUp = printMenus(script);
  ScriptOptions options;
  options.contentDir = shellFixtureContent();
  const auto result = harness.run("launch main\n" + script.text(), options);
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(openFlags(result, opened), "ooo");
  EXPECT_EQ(openFlags(result, draggedDown), "---");
  EXPECT_EQ(openFlags(result, closedA), "-oo");
  EXPECT_EQ(openFlags(result, toggledB), "--o");
  // An upward drag opens only the menu dragged.
  EXPECT_EQ(openFlags(result, draggedUp), "ooo");
  EXPECT_EQ(result[draggedUp.a]["fields"]["slideMenu"].size(), 3u);
}

TEST(SlideMenu, AMenuThatIsNotDraggableIgnoresDragsButStillEases) {
  ScriptHarness harness;
  Script script;
  script.run("drag menu_c 1000 200 1000 450");
  const auto dragged = script.print("inspect menu_c/SlideMenu");
  const auto afterDrag = script.print("element menu_c");
  script.run("advance 1");
  const auto stillClosed = script.print("element menu_c");
  script.run("tap toggle_a\ntap toggle_c\nadvance 1");
  const auto opened = script.print("element menu_c");
  script.run("drag menu_c 1000 450 1000 150");
  const auto draggedDown = script.print("inspect menu_c/SlideMenu");
  const auto others = script.print("inspect menu_a/SlideMenu");
  ScriptOptions options;
  options.contentDir = shellFixtureContent();
  const auto result = harness.run("launch main\n" + script.text(), options);
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result[dragged]["fields"]["open"], false);
  EXPECT_EQ(result[dragged]["fields"]["touching"], false);
  EXPECT_EQ(result[dragged]["fields"]["dragPos"], json::parse("[0, 0, 0]"));
  EXPECT_EQ(positionY(result[afterDrag]), 100);
  EXPECT_EQ(positionY(result[stillClosed]), 100);
  EXPECT_NEAR(positionY(result[opened]), 500, 0.5);
  EXPECT_EQ(result[draggedDown]["fields"]["open"], true);
  EXPECT_EQ(result[others]["fields"]["open"], true);
}

}  // namespace
}  // namespace coinrig::app
