/*
 * Runs short scripts of player commands against the game and checks what comes back: an exit
 * status, JSON output lines, and the element pictures, fields and preferences they report. A
 * harness owns one data directory, so two runs on the same harness behave like a relaunch with
 * saved preferences, while a new harness starts without them. The timer test skips the script
 * layer and drives the game host frame by frame, because it needs the number of live timers.
 * Output is looked up by the command that printed it, with an index where the command occurs more
 * than once.
 */
#include <gtest/gtest.h>

#include "ScriptHarness.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

TEST(Script, TheReadmeExampleRunsAndItsChoiceSurvivesARelaunch) {
  ScriptHarness harness;
  auto first = harness.run(R"(# start as a player would, wait for the main screen
launch
advance 3
screen
tap mute_button
inspect Mute
quit
screen
)");
  ASSERT_EQ(first.status, 0);
  // Eight script lines give three output lines: the two screen commands and inspect print, while
  // the comment, launch, advance, tap and quit do not.
  ASSERT_EQ(first.lines.size(), 3u);
  EXPECT_EQ(first.out("screen"), json::parse(R"({"screen": 1})"));
  EXPECT_EQ(first.out("inspect Mute")["inspect"], "Mute");
  EXPECT_EQ(first.out("inspect Mute")["fields"]["muted"], true);
  EXPECT_EQ(first.out("inspect Mute")["fields"]["cpu"], json::parse(R"({"muted": true, "plays": 0})"));
  // Index 1 picks the second screen command, which still works after quit and reports null instead
  // of failing.
  EXPECT_EQ(first.out("screen", 1), json::parse(R"({"screen": null})"));

  // Nothing is tapped in this run, so a muted state can only come from the preferences the first
  // run left in the directory.
  auto second = harness.run("launch main\ninspect Mute\nelement mute_button\nprefs\n");
  ASSERT_EQ(second.status, 0);
  EXPECT_EQ(second.out("inspect Mute")["fields"]["muted"], true);
  EXPECT_EQ(second.out("element mute_button")["picture"], "ui/sound_off");
  // Other keys (the offline clock, the number format) are written on every launch too.
  EXPECT_EQ(second.out("prefs")["prefs"]["muted"], 1);
}

TEST(Script, TheOpeningScreenSwitchesOnTheThirdCountdownTickNotBefore) {
  ScriptHarness harness;
  // Ticks at 0, 1 and 2 s: the third one asks for the main screen at 2 s.
  auto early = harness.run("launch\nadvance 1.99\nscreen\ninspect Loading\n");
  // At 1.99 s the ticks at 0 and 1 s have run, which leaves the boot screen up and animationTime
  // at 1.
  ASSERT_EQ(early.status, 0);
  EXPECT_EQ(early.out("screen")["screen"], 0);
  EXPECT_EQ(early.out("inspect Loading")["fields"]["animationTime"], 1);
  auto onTime = harness.run("launch\nadvance 2\nscreen\n");
  EXPECT_EQ(onTime.out("screen")["screen"], 1);
}

TEST(Script, TheBootBarGrowsOnlyHorizontallyOnEveryGuiPass) {
  ScriptHarness harness;
  auto result = harness.run("launch\nframes 10\nelement loading_bar\n");
  ASSERT_EQ(result.status, 0);
  const json& scale = result.out("element loading_bar")["scale"];
  // The width is built up in small steps over ten frames, hence the tolerance; the height must
  // stay exactly 1.
  EXPECT_NEAR(scale[0].get<double>(), 1.4, 1e-5);
  EXPECT_EQ(scale[1], 1);
}

TEST(Script, AScreenSwitchEndsEveryTimerOfTheOldScreen) {
  // What the main screen alone keeps running, launched directly.
  std::size_t mainTimers = 0;
  {
    // The reference count comes from a separate directory and a host that is gone before the
    // second one starts, so neither can affect the other.
    ScriptHarness direct;
    GameHost host(HostOptions{direct.dir(), COINRIG_TEST_CONTENT_DIR});
    host.launch(1);
    mainTimers = host.loop().liveTimers();
  }
  ScriptHarness harness;
  GameHost host(HostOptions{harness.dir(), COINRIG_TEST_CONTENT_DIR});
  host.launch(0);
  EXPECT_EQ(host.loop().liveTimers(), 1u);  // the loading countdown
  // runFrame takes the time since launch, not a frame length. The switch is due at 2 s, which is
  // frame 120; the limit of 200 frames, about 3.3 s, ends the loop even if the switch never comes.
  for (int k = 1; k <= 200 && host.runtime().screen()->number() == 0; ++k) {
    host.runtime().runFrame(k * platform::kTicksPerSecond / 60);
  }
  ASSERT_EQ(host.runtime().screen()->number(), 1);
  // Without this check, the comparison below would also pass if the main screen had no timers at
  // all.
  EXPECT_GT(mainTimers, 0u);
  // A loading countdown that outlived its screen would make this count one too high.
  EXPECT_EQ(host.loop().liveTimers(), mainTimers);
}

TEST(Script, AFailedCommandPrintsItsLineAndStopsTheRun) {
  struct Case {
    const char* script;
    const char* error;
    int line;
  };
  const Case cases[] = {
      {"launch main\n\n# comment\nfly away\nscreen\n", "unknown command 'fly'", 4},
      {"screen\ntap mute_button\n", "the game is not running", 2},
      {"launch main\ntap nowhere\n", "unknown element 'nowhere'", 2},
      {"launch main\ntap sounds\n", "element 'sounds' has no tap binding", 2},
      {"launch main\nadvance soon\n", "bad seconds: 'soon'", 2},
      {"launch main\nadvance -1\n", "'advance' cannot go back in time", 2},
      {"launch main\nlaunch main\n", "the game is already running", 2},
      {"launch sideways\n", "'launch' takes boot or main", 1},
      {"clock set 2026-13-01T00:00:00\n", "bad date-time '2026-13-01T00:00:00'", 1},
      {"launch main\ninspect Nothing\n", "no single component 'Nothing' on this screen", 2},
      {"launch main\ndrag mute_button 0 0 1 1\n", "element 'mute_button' takes no drags", 2},
      {"ads sometimes\n", "'ads' takes fill, nofill or noshow", 1},
  };
  for (const Case& c : cases) {
    ScriptHarness harness;
    auto result = harness.run(c.script);
    EXPECT_EQ(result.status, 1) << c.script;
    // Calling back() on an empty vector is undefined, so a run without output must stop the test
    // here.
    ASSERT_FALSE(result.lines.empty()) << c.script;
    EXPECT_EQ(result.lines.back(), (json{{"error", c.error}, {"line", c.line}})) << c.script;
  }
}

TEST(Script, HiddenElementsTakeNoTaps) {
  ScriptHarness harness;
  // A hidden element is refused outright, unlike a covered or off-screen one, whose binding tap
  // still runs.
  auto result = harness.run("launch\ntap loading_screen\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.lines.back()["error"], "element 'loading_screen' is hidden");
}

TEST(Script, FilesAndPrefsShowTheDataDirectory) {
  ScriptHarness harness;
  auto result = harness.run("launch main\ntap mute_button\ntap mute_button\nfiles\nprefs\n");
  ASSERT_EQ(result.status, 0);
  EXPECT_TRUE(result.out("files")["files"].contains("prefs.json"));
  // Two taps store 0 rather than removing the key. The whole object is compared, so any other key
  // present before time advances fails the test.
  EXPECT_EQ(result.out("prefs"), json::parse(R"({"prefs": {"muted": 0}})"));
}

TEST(Script, AStoredMutedValueOtherThanZeroOrOneLeavesTheAuthoredState) {
  ScriptHarness harness;
  {
    // The store lives in its own block, so it is gone before the game opens the same file.
    platform::MemoryLog log;
    platform::RealFileSystem files;
    platform::FilePreferenceStore prefs(files, log, harness.dir() / "prefs.json");
    prefs.setInt("muted", 2);
  }
  auto result = harness.run("launch main\ninspect Mute\nelement mute_button\ntap mute_button\nprefs\n");
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result.out("inspect Mute")["fields"]["muted"], false);
  EXPECT_EQ(result.out("element mute_button")["picture"], "ui/sound_on");
  // The tap flips the authored unmuted state, so 1 replaces the stored 2.
  EXPECT_EQ(result.out("prefs")["prefs"]["muted"], 1);
}

}  // namespace
}  // namespace coinrig::app
