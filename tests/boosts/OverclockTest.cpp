// The overclock through `coinrig script`: the ad reward starts a fifteen-minute boost on the
// UTC clock, the countdown and the pulse, and failed ads asked for again ever more slowly.

#include <gtest/gtest.h>

#include <cstdlib>

#include "BoostScript.h"
#include "boosts/Overclock.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

float f(const json& value) { return value.get<float>(); }

// The ad loads 1 s after launch; the watch control plays it for 5 s, then the reward starts
// the boost.
const std::string kBoost = "launch main\nadvance 1.1\ntap overclock_watch\nadvance 5\n";
const std::string kLook = "inspect Score\ninspect Overclock\nelement overclock_time\nelement rate\n";

TEST(Overclock, TheRewardStartsAFifteenMinuteBoostThatEndsOnTime) {
  ScriptHarness harness;
  auto r = harness.run("launch main\ninspect Overclock\nadvance 1.1\ntap overclock_watch\nadvance 4.9\n" + kLook +
                       "advance 0.1\n" + kLook +    // the reward: boosted from the first tick
                       "advance 1\n" + kLook +      // one second in
                       "advance 898.5\n" + kLook +  // the last half second
                       "advance 0.5\n" + kLook +    // over
                       "advance 0.04\nelement rate\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, "Overclock")["overClocked"], false);
  EXPECT_EQ(fields(r, "Overclock")["overclockImage"]["picture"], "boosts/overclock_off");

  // The n-th kLook; the first `inspect Overclock` came before them.
  auto look = [&](std::size_t n, float multiplier, const char* text, bool boosted) {
    EXPECT_EQ(f(fields(r, "Score", n)["overClock"]), multiplier);
    EXPECT_EQ(fields(r, "Overclock", n + 1)["overClocked"], boosted);
    EXPECT_EQ(fields(r, "Overclock", n + 1)["overclockImage"]["picture"],
              boosted ? "boosts/overclock_on" : "boosts/overclock_off");
    EXPECT_EQ(r.out("element overclock_time", n)["text"], text);
  };
  {
    SCOPED_TRACE("ad still playing");
    look(0, 1, "", false);
  }
  {
    SCOPED_TRACE("rewarded");
    look(1, 1.5f, "15:00", true);
    const json& overclock = fields(r, "Overclock", 2);
    platform::DateTime start, end;
    ASSERT_TRUE(platform::DateTime::parseIso(overclock["startTime"], start));
    ASSERT_TRUE(platform::DateTime::parseIso(overclock["timeLeft"], end));
    EXPECT_EQ(end.ticks - start.ticks, game::Overclock::kBoostLength);
  }
  {
    SCOPED_TRACE("a second later");
    look(2, 1.5f, "14:59", true);
    // Pulsing: the rate label eases toward the small end.
    EXPECT_LT(f(r.out("element rate", 2)["scale"][0]), 1.0f);
    EXPECT_EQ(r.out("element rate", 2)["scale"][0], r.out("element rate", 2)["scale"][1]);
  }
  {
    SCOPED_TRACE("last half second");
    look(3, 1.5f, "00:00", true);
  }
  {
    SCOPED_TRACE("over");
    look(4, 1, "", false);
  }
  EXPECT_EQ(r.out("element rate", 5)["scale"][0], 1);
  EXPECT_EQ(r.out("element rate", 5)["scale"][1], 1);
}

TEST(Overclock, TheRewardTogglesTheOverclockMenu) {
  ScriptHarness harness;
  auto r = harness.run("launch main\ninspect overclock_menu/SlideMenu\nadvance 1.1\ntap overclock_watch\nadvance 5\n"
                       "inspect overclock_menu/SlideMenu\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_NE(fields(r, "overclock_menu/SlideMenu")["open"], fields(r, "overclock_menu/SlideMenu", 1)["open"]);
}

TEST(Overclock, WatchingDoesNothingWhileBoosted) {
  ScriptHarness harness;
  // The used ad is replaced through the button; the new one loads during the boost.
  auto r = harness.run(kBoost + "tap overclock_button\nadvance 1.1\ninspect Overclock\nlog\n"
                       "tap overclock_watch\nadvance 6\ninspect Overclock\nlog\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, "Overclock")["overClocked"], true);
  EXPECT_EQ(fields(r, "Overclock")["rewardedAd"]["loaded"], true);
  EXPECT_EQ(fields(r, "Overclock", 1)["rewardedAd"]["loaded"], true);  // not shown
  EXPECT_TRUE(linesStarting(r.out("log", 1), "HandleRewardedAdOpening").empty());
}

TEST(Overclock, TheButtonKeepsALoadedOrLoadingAd) {
  ScriptHarness harness;
  // Tapped while loading and once loaded: the same ad stays, so it is still loaded after.
  auto r = harness.run("launch main\ntap overclock_button\nadvance 1.1\ntap overclock_button\ninspect Overclock\n"
                       "tap overclock_watch\nadvance 6\ninspect Overclock\ntap overclock_button\ninspect Overclock\n"
                       "advance 1.1\ninspect Overclock\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, "Overclock")["rewardedAd"]["loaded"], true);
  EXPECT_EQ(fields(r, "Overclock", 1)["rewardedAd"]["loaded"], false);  // used up by the boost
  EXPECT_EQ(fields(r, "Overclock", 2)["rewardedAd"]["loaded"], false);  // a fresh one is loading
  EXPECT_EQ(fields(r, "Overclock", 3)["rewardedAd"]["loaded"], true);
}

TEST(Overclock, WithoutFillTheRetriesSlowDownToOnceAMinute) {
  ScriptHarness harness;
  auto r = harness.run("ads nofill\nlaunch main\nadvance 300\nlog\ninspect Overclock\n"
                       "ads fill\nadvance 61\ninspect Overclock\nlog\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  const json& log = r.out("log");
  std::vector<std::string> waits;
  for (const std::string& line : linesStarting(log, "Rewarded ad requested again in ")) {
    waits.push_back(line.substr(std::string("Rewarded ad requested again in ").size()));
  }
  const std::vector<std::string> expected = {"1 s", "2 s", "4 s", "8 s", "16 s", "32 s", "60 s", "60 s", "60 s", "60 s"};
  EXPECT_EQ(waits, expected);
  // Loads take a second each: a busy retry would have failed some 150 times by now. The
  // offline income's own ad fails once and is not retried.
  const auto failures = linesStarting(log, "HandleRewardedAdFailedToLoad event received with message: No fill");
  EXPECT_EQ(failures.size(), expected.size() + 1);
  EXPECT_EQ(fields(r, "Overclock")["retryDelay"], 60);
  // Fill returns: the next retry loads, and a success starts the count again.
  EXPECT_EQ(fields(r, "Overclock", 1)["rewardedAd"]["loaded"], true);
  EXPECT_EQ(fields(r, "Overclock", 1)["retryDelay"], 1);
}

TEST(Overclock, TheButtonAsksAtOnceDuringAWaitAndTheWaitsStillGrow) {
  ScriptHarness harness;
  // Failures at 1 s and 3 s; the second retry would come at 5 s, the tap at 3.5 s asks now.
  auto r = harness.run("ads nofill\nlaunch main\nadvance 3.5\ntap overclock_button\nadvance 1.1\nlog\n"
                       "advance 2\nlog\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  const std::string failed = "HandleRewardedAdFailedToLoad event received with message: No fill";
  EXPECT_EQ(linesStarting(r.out("log"), "Rewarded ad requested again in "),
            (std::vector<std::string>{"Rewarded ad requested again in 1 s", "Rewarded ad requested again in 2 s",
                                      "Rewarded ad requested again in 4 s"}));
  EXPECT_EQ(linesStarting(r.out("log"), failed).size(), 1u + 3u);  // the offline income's own, and three
  // The wait that the tap cut short does not load again at 5 s.
  EXPECT_TRUE(linesStarting(r.out("log", 1), failed).empty());
}

TEST(Overclock, AFailedShowIsRetriedAfterADelay) {
  ScriptHarness harness;
  auto r = harness.run("ads noshow\nlaunch main\nadvance 1.1\ntap overclock_watch\nframes 1\ninspect Overclock\nlog\n"
                       "advance 0.9\ninspect Overclock\nadvance 1.1\ninspect Overclock\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, "Overclock")["overClocked"], false);
  EXPECT_EQ(linesStarting(r.out("log"), "HandleRewardedAdFailedToShow event received with message: "),
            std::vector<std::string>{"HandleRewardedAdFailedToShow event received with message: Ad failed to show"});
  EXPECT_EQ(linesStarting(r.out("log"), "Rewarded ad requested again in "),
            std::vector<std::string>{"Rewarded ad requested again in 1 s"});
  EXPECT_EQ(fields(r, "Overclock", 1)["rewardedAd"]["loaded"], false);  // still waiting
  EXPECT_EQ(fields(r, "Overclock", 2)["rewardedAd"]["loaded"], true);   // asked again after 1 s, loaded 1 s later
}

TEST(Overclock, TheCountdownShowsMinutesAndSecondsOnly) {
  struct Case {
    platform::Ticks remaining;
    const char* text;
  };
  const platform::Ticks s = platform::kTicksPerSecond;
  const Case cases[] = {
      {15 * 60 * s, "15:00"},
      {14 * 60 * s + 59 * s + 8 * s / 10, "14:59"},  // fractions are dropped
      {s / 2, "00:00"},
      {3600 * s + 14 * 60 * s + 30 * s, "14:30"},  // an hour or more: its components only
  };
  for (const Case& c : cases) {
    std::string text;
    game::Overclock::writeCountdown(text, c.remaining);
    EXPECT_EQ(text, c.text);
  }
}

}  // namespace
}  // namespace coinrig::app
