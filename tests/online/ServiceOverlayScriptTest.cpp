// The simulated services' screens as the player sees them, through `coinrig script` on the
// real main screen: the rewarded ad with its countdown, the leaderboard and the sign-in
// screen with their close controls, the sign-in state on the buttons, and the notices.

#include <gtest/gtest.h>

#include <fstream>

#include "ScriptHarness.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

// The `element` lines of a run, by element name, the last one of each name.
json lastElement(const ScriptHarness::Result& r, const std::string& name) {
  // With no matching line the result stays null, and converting null to bool or a number throws,
  // so a missing element fails its test instead of passing as hidden.
  json found;
  for (const auto& line : r.lines)
    if (line.contains("element") && line["element"] == name) found = line;
  return found;
}

// Keeps the order of the script's element commands, so index 0 is the first reading of that name
// and index 1 the second. The tests assert the size before indexing, because the vector's [] does
// not check its range.
std::vector<json> elements(const ScriptHarness::Result& r, const std::string& name) {
  std::vector<json> found;
  for (const auto& line : r.lines)
    if (line.contains("element") && line["element"] == name) found.push_back(line);
  return found;
}

// Call it before run(), so that the launch finds the saved state. The stream closes on return,
// which puts the whole text on disk before the script starts.
void writeGames(const ScriptHarness& h, bool signedIn, std::int64_t best) {
  std::ofstream out(h.dir() / "games.json");
  out << json{{"signedIn", signedIn}, {"bestScores", {{"CgkIhighscore", best}}}}.dump();
}

// Each element command takes a snapshot at that moment of the script. The overlay is read 0.1 s
// after the watch tap and again 0.1 s after the close tap, the countdown at 0.1 s and 2.1 s.
TEST(ServiceOverlay, TheAdPlaysWithARunningCountdownAndItsCloseControlEndsItWithoutReward) {
  ScriptHarness h;
  const auto r = h.run(
      "launch main\nadvance 2\n"
      "tap overclock_button\nadvance 2\n"
      "tap overclock_watch\nadvance 0.1\nelement ad_overlay\nelement ad_countdown\n"
      "advance 2\nelement ad_countdown\nelement ad_progress\n"
      "tap ad_close\nadvance 0.1\nelement ad_overlay\ninspect Overclock\n");
  // A failed script may have printed fewer lines than the checks below index, so the test stops
  // here and shows the last line it got.
  ASSERT_EQ(r.status, 0) << r.lines.back().dump();
  const auto overlay = elements(r, "ad_overlay");
  ASSERT_EQ(overlay.size(), 2u);
  EXPECT_TRUE(overlay[0]["shown"]);
  EXPECT_FALSE(overlay[1]["shown"]);
  const auto countdown = elements(r, "ad_countdown");
  ASSERT_EQ(countdown.size(), 2u);
  // The seconds left are rounded up: 4.9 s left reads as 5, and after 2.1 s the 2.9 s left reads
  // as 3.
  EXPECT_EQ(countdown[0]["text"], "Your reward comes in 5 s");
  EXPECT_EQ(countdown[1]["text"], "Your reward comes in 3 s");
  const double progress = lastElement(r, "ad_progress")["scale"][0].get<double>();
  // The bar's horizontal scale is the played share of the five seconds, 2.1 / 5 = 0.42. The
  // tolerance of 0.02 equals 0.1 s of play.
  EXPECT_NEAR(progress, 2.1 / 5, 0.02);
  // Reads the inspect output through the last line, so inspect has to stay the script's final
  // command.
  EXPECT_FALSE(r.lines.back()["fields"]["overClocked"].get<bool>()) << "closed early: no boost";
}

// The notice is read three times: before the watch tap, 0.1 s after it, and 3 s later, when it
// must have gone without a tap.
TEST(ServiceOverlay, AWatchTapThatShowsNoAdLeavesANoticeThatHidesItself) {
  struct Case {
    const char* mode;
    const char* text;
  };
  // Both ways an ad can fail to appear, each with its own wording, so a mix-up of the two texts is
  // caught.
  const Case cases[] = {
      {"nofill", "No ad available right now. Try again later."},
      {"noshow", "The ad could not be shown. Try again later."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ScriptHarness h;
    // The ads mode is set before the launch, so it already holds when the watch button is tapped.
    const auto r = h.run(std::string("ads ") + c.mode +
                         "\nlaunch main\nadvance 2\ntap overclock_button\nadvance 2\n"
                         "element notice\ntap overclock_watch\nadvance 0.1\nelement notice\nelement ad_overlay\n"
                         "advance 3\nelement notice\n");
    ASSERT_EQ(r.status, 0) << r.lines.back().dump();
    const auto notice = elements(r, "notice");
    ASSERT_EQ(notice.size(), 3u);
    EXPECT_FALSE(notice[0]["shown"]);
    EXPECT_TRUE(notice[1]["shown"]);
    EXPECT_EQ(notice[1]["text"], c.text);
    // The overlay is read once, while the notice is up: the notice takes the place of the ad and
    // does not lie over it.
    EXPECT_FALSE(lastElement(r, "ad_overlay")["shown"]);
    EXPECT_FALSE(notice[2]["shown"]) << "gone by itself";
  }
}

TEST(ServiceOverlay, TheLeaderboardShowsATitleAndTheBestScoreInTheGamesFormatAndCloses) {
  ScriptHarness h;
  // The saved state is signed in, because a signed-out player gets a notice instead of this
  // screen.
  writeGames(h, true, 1234567);
  // The board is opened twice with a press of the format button in between, so the second score
  // reading shows whether the new number format is picked up on reopening.
  const auto r = h.run(
      "launch main\nadvance 1\n"
      "tap leaderboard_button\nelement leaderboard_overlay\nelement leaderboard_panel\nelement leaderboard_score\n"
      "tap leaderboard_close\nelement leaderboard_overlay\n"
      "tap format_button\nadvance 0.3\ntap leaderboard_button\nadvance 0.1\nelement leaderboard_score\n");
  ASSERT_EQ(r.status, 0) << r.lines.back().dump();
  const auto overlay = elements(r, "leaderboard_overlay");
  ASSERT_EQ(overlay.size(), 2u);
  EXPECT_TRUE(overlay[0]["shown"]);
  EXPECT_FALSE(overlay[1]["shown"]);
  const json panel = lastElement(r, "leaderboard_panel");
  bool titled = false;
  for (const auto& child : panel["children"]) {
    // Children without a text yield an empty string, which passes the identifier check and cannot
    // match the title.
    const std::string text = child.value("text", "");
    if (text == "LEADERBOARD") titled = true;
    EXPECT_EQ(text.find("CgkI"), std::string::npos) << "no leaderboard identifier on screen";
  }
  EXPECT_TRUE(titled);
  const auto score = elements(r, "leaderboard_score");
  ASSERT_EQ(score.size(), 2u);
  // The same 1234567 in both formats: plain with one decimal, then 1.234567 rounded to three
  // decimals with exponent 6.
  EXPECT_EQ(score[0]["text"], "1234567.0");
  EXPECT_EQ(score[1]["text"], "1.235E6");
}

// One session goes from signed in to signed out and back. The leaderboard is tapped in the
// signed-out middle part, and the last tap on the sign-in button brings up the service's own
// screen, which is then closed.
TEST(ServiceOverlay, SignInStateShowsOnTheButtonsAndASignedOutPlayerGetsANotice) {
  ScriptHarness h;
  const auto r = h.run(
      "games signedin\nlaunch main\nadvance 0.5\nelement signin_button\n"
      "tap signin_button\nadvance 0.1\nelement signin_button\nelement notice\nelement leaderboard_button\n"
      "tap leaderboard_button\nadvance 0.1\nelement notice\nelement leaderboard_overlay\n"
      "tap signin_button\nadvance 0.1\nelement signin_overlay\nelement signin_message\n"
      "tap signin_close\nadvance 0.1\nelement signin_overlay\nelement signin_button\n");
  ASSERT_EQ(r.status, 0) << r.lines.back().dump();
  const auto button = elements(r, "signin_button");
  ASSERT_EQ(button.size(), 3u);
  EXPECT_EQ(button[0]["picture"], "ui/signin_on");
  EXPECT_EQ(button[1]["picture"], "ui/signin_off");
  EXPECT_EQ(button[2]["picture"], "ui/signin_on");
  const auto notice = elements(r, "notice");
  ASSERT_EQ(notice.size(), 2u);
  EXPECT_EQ(notice[0]["text"], "Signed out. Tap ID to sign in again.");
  EXPECT_EQ(notice[1]["text"], "Sign in with ID to see the leaderboard.");
  EXPECT_TRUE(notice[1]["shown"]);
  // Dimming is checked through the red channel alone: an undimmed button would have 1.0 there.
  EXPECT_LT(lastElement(r, "leaderboard_button")["color"][0].get<double>(), 1.0) << "dimmed while signed out";
  EXPECT_FALSE(lastElement(r, "leaderboard_overlay")["shown"]);
  const auto signin = elements(r, "signin_overlay");
  ASSERT_EQ(signin.size(), 2u);
  EXPECT_TRUE(signin[0]["shown"]);
  EXPECT_FALSE(signin[1]["shown"]);
  // The message was read while the sign-in screen was still open, before the close tap.
  EXPECT_EQ(lastElement(r, "signin_message")["text"], "Signed in as Player One");
}

}  // namespace
}  // namespace coinrig::app
