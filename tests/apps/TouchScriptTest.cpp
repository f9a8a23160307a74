// `touch` and `swipe` go through the window's hit testing and dispatch; `tap NAME` runs its
// binding anyway and notes when a finger could not have reached the element.

#include <gtest/gtest.h>

#include "ScriptHarness.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

constexpr const char* kOpenMenu = "swipe 540 60 540 700\nadvance 1\n";  // the menu's top edge, pulled up

TEST(Touch, AFingerTapsWhatItLandsOnAndNothingThroughAnOverlay) {
  ScriptHarness harness;
  // mute_button sits at (990, 1830); the leaderboard covers the whole canvas.
  auto r = harness.run(R"(games signedin
launch main
advance 1
touch 990 1830
inspect Mute
touch 5 5
tap leaderboard_button
advance 1
touch 990 1830
inspect Mute
element leaderboard_overlay
)");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(r.out("inspect Mute", 0)["fields"]["muted"], true);
  EXPECT_EQ(r.out("inspect Mute", 1)["fields"]["muted"], true) << "the touch landed on the overlay";
  EXPECT_EQ(r.out("element leaderboard_overlay")["shown"], true);
  EXPECT_TRUE(r.taps.empty());
}

TEST(Touch, ASwipeDragsTheMenuOpenAndScrollsTheListUnderIt) {
  ScriptHarness harness;
  auto r = harness.run(std::string("launch main\nadvance 1\ntap cpu_5\n") + kOpenMenu +
                       R"(element main_menu
tap cpu_0
swipe 300 400 300 900
tap cpu_0
swipe 300 500 300 100 20
tap cpu_0
)");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_GT(r.out("element main_menu")["position"][1].get<double>(), 300) << "slid up by the swipe";
  // Closed, the rows lie below the canvas; open, the first row shows; scrolled by 500 units
  // it leaves the list's view, and the swipe back brings it again.
  const json expected = json::parse(R"([
    {"tap": "cpu_5", "touchable": false, "reason": "off screen"},
    {"tap": "cpu_0", "touchable": false, "reason": "off screen"}])");
  EXPECT_EQ(json(r.taps), expected);
}

TEST(Touch, TapNotesACoveredElementAndStillRunsItsBinding) {
  ScriptHarness harness;
  auto r = harness.run(R"(games signedin
launch main
advance 1
tap leaderboard_button
advance 1
tap mute_button
inspect Mute
)");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  ASSERT_EQ(r.taps.size(), 1u);
  EXPECT_EQ(r.taps[0], json::parse(R"({"tap": "mute_button", "touchable": false, "reason": "covered",
                                       "by": "leaderboard_overlay"})"));
  EXPECT_EQ(r.out("inspect Mute")["fields"]["muted"], true);
}

TEST(Touch, PointsOffTheCanvasAndBadStepsAreErrors) {
  struct Case {
    const char* line;
    const char* error;
  };
  const Case cases[] = {
      {"touch 1081 5", "bad x: '1081' (from 0 to 1080)"},
      {"touch 5 -1", "bad y: '-1' (from 0 to 1920)"},
      {"touch 5", "'touch' takes 2 argument(s)"},
      {"swipe 0 0 10", "'swipe' takes X1 Y1 X2 Y2 [STEPS]"},
      {"swipe 0 0 10 10 0", "bad steps: '0' (from 1 to 100000)"},
      {"swipe 0 0 10 10 2.5", "bad steps: '2.5' (a whole number)"},
  };
  for (const Case& c : cases) {
    ScriptHarness harness;
    auto r = harness.run(std::string("launch main\n") + c.line + "\n");
    EXPECT_EQ(r.status, 1) << c.line;
    EXPECT_EQ(r.lines.back(), (json{{"error", c.error}, {"line", 2}})) << c.line;
  }
  ScriptHarness closed;
  EXPECT_EQ(closed.run("touch 5 5\n").lines.back()["error"], "the game is not running");
}

}  // namespace
}  // namespace coinrig::app
