// `viewport` lays the game out for another device's shape, `touch` follows it, and `rect`
// tells where a finger can touch an element, or that it is not visible.

#include <gtest/gtest.h>

#include "ScriptHarness.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

// The width stays 1080 canvas units, so 360 x 740 is scaled by 3 and the height becomes 740 * 3 =
// 2220, 300 more than the reference 1920. The button's touch point at y 1830 therefore moves to
// 2130.
TEST(Viewport, ATallPhoneMovesTheTopBarUpAndTouchesFollowIt) {
  ScriptHarness harness;
  auto r = harness.run(R"(launch main
advance 1
rect mute_button
viewport 360 740
rect mute_button
element main_canvas
touch 990 2130
inspect Mute
viewport 1080 1920
rect mute_button
)");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  // A viewport output names no element, so commandOf gives its bare key, and occurrence 0 is the
  // tall shape set first.
  EXPECT_EQ(r.out("viewport")["viewport"]["width"], 1080.0);
  EXPECT_EQ(r.out("viewport")["viewport"]["height"], 2220.0);
  const json before = r.out("rect mute_button", 0);
  const json tall = r.out("rect mute_button", 1);
  EXPECT_EQ(tall["visible"], true);
  EXPECT_NEAR(tall["y1"].get<double>() - before["y1"].get<double>(), 300, 0.01) << "anchored to the top";
  EXPECT_EQ(tall["x0"], before["x0"]);
  EXPECT_EQ(r.out("element main_canvas")["size"], json::parse("[1080.0, 2220.0]"));
  EXPECT_EQ(r.out("inspect Mute")["fields"]["muted"], true) << "the touch found the button where it went";
  EXPECT_EQ(r.out("rect mute_button", 2), before) << "back on the reference shape, back where it was";
}

TEST(Viewport, SafeAreaInsetsKeepTheBarsClear) {
  ScriptHarness harness;
  auto r = harness.run(R"(launch main
advance 1
viewport 360 740 47 0 34 0
rect mute_button
element main_canvas
)");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  // Insets come in device units, top first, and scale like the shape: 47 * 3 = 141 and 34 * 3 =
  // 102.
  EXPECT_EQ(r.out("viewport")["viewport"]["safe"]["top"], 141.0);
  EXPECT_EQ(r.out("viewport")["viewport"]["safe"]["bottom"], 102.0);
  // y grows upwards and y1 is the upper edge, so the button must end at or below 2079.
  EXPECT_LE(r.out("rect mute_button")["y1"].get<double>(), 2220 - 141);
  EXPECT_EQ(r.out("element main_canvas")["size"], json::parse("[1080.0, 2220.0]")) << "the background bleeds";
}

TEST(Viewport, RectSaysWhenARowIsScrolledOutOfItsList) {
  ScriptHarness harness;
  // The rows lie below the canvas while the menu is closed, so it has to be open before their
  // rects are asked for.
  auto r = harness.run(R"(launch main
advance 1
tap menu_button
advance 2
rect cpu_0
rect cpu_49
rect gpu1_0
)");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  const json first = r.out("rect cpu_0");
  EXPECT_EQ(first["visible"], true);
  EXPECT_GT(first["y1"].get<double>(), first["y0"].get<double>());
  // Comparing the whole object also checks that a hidden element prints no corners.
  EXPECT_EQ(r.out("rect cpu_49"), json::parse(R"({"rect": "cpu_49", "visible": false})"));
  EXPECT_EQ(r.out("rect gpu1_0"), json::parse(R"({"rect": "gpu1_0", "visible": false})")) << "its list is hidden";
}

TEST(Viewport, BadShapesAreErrors) {
  struct Case {
    const char* line;
    const char* error;
  };
  // In the last case the viewport line succeeds and the touch fails, which shows that the limit
  // for y follows the new height.
  for (const Case& c : {Case{"viewport 0 740", "bad width: '0' (from 1 to 100000)"},
                        Case{"viewport 360", "'viewport' takes W H [TOP RIGHT BOTTOM LEFT]"},
                        Case{"viewport 360 740 200 0 0 0", "bad top: '200' (from 0 to 180)"},
                        Case{"viewport 360 740\ntouch 5 2300", "bad y: '2300' (from 0 to 2220)"}}) {
    ScriptHarness harness;
    auto r = harness.run(std::string("launch main\n") + c.line + "\n");
    ASSERT_EQ(r.status, 1) << c.line;
    // Only the text is compared, because the failing line is 2 in the first three cases and 3 in
    // the last.
    EXPECT_EQ(r.lines.back()["error"], c.error) << c.line;
  }
}

}  // namespace
}  // namespace coinrig::app
