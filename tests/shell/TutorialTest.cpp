// The tutorial and its dialog through `coinrig script`, tap by tap on the real main screen:
// what the dialog types, which area is highlighted and where the character stands. The typing
// rhythm is checked on the fixture screen, whose first sentence has 25 characters.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "ShellScript.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

// Expected text comes from the content file itself, so rewording a sentence there needs no change
// here. A missing or malformed file makes the parse throw, which fails the test that called this.
std::vector<std::string> realSentences() {
  std::ifstream in(std::string(COINRIG_TEST_CONTENT_DIR) + "/dialog/tutorial.json");
  return json::parse(in).get<std::vector<std::string>>();
}

// How much of the current sentence the label holds: nothing once the dialog is over, one letter
// just after a sentence begins, or all of it.
enum class Shown { Empty, FirstLetter, Whole };

// A row gives a command and the state expected right after it. The rows run as one script in one
// session, so each builds on those above it, and inserting or removing a tap shifts the counts in
// the rows below.
struct Step {
  const char* what;
  const char* command;  // "tap tutorial_tap", "advance 5", ...
  // Counts taps on the tutorial since launch or replay. It still rises on the tap that clears the
  // label, when index stays put: the end row has 13 clicks but index 12.
  int clicks;
  // Rises on a tap that completes a sentence as well as on one that begins the next. After the
  // second tap it is 2 while sentence is still 1.
  int index;
  // Position in the array that realSentences() returns, counted from 0. It keeps its last value,
  // 6, after the label is cleared.
  int sentence;
  Shown text;
  bool typing;
  // Has to be spelled as in kMasks, because the test compares the two as text to decide which
  // highlight should be on.
  const char* mask;  // the one highlight on, or "" for none
  float fontSize;
  int pose;          // the character's animation "index"
  float wide;        // the character's horizontal scale
  // A scale of -1 mirrors the element. The bubble and the holder carry the same sign in each row,
  // so a new row should turn both together.
  float bubble;      // the bubble's horizontal scale
  float holder;      // the holder's horizontal scale
  float holderX, holderY;
  // Turns false at the end of the dialog and stays false through the replay rows, so a replay
  // restores the character but not this text.
  bool starterShown;
};

// All five are checked after each row, not just the expected one, so a highlight left on from an
// earlier step fails the row.
const char* const kMasks[] = {"cpu_mask", "shop_mask", "taskmanager_mask", "score_mask", "psu_mask"};

// One row per command, read after it ran.
const Step kSteps[] = {
    // what                      command              clk idx sen text                typing mask                font pose wide bub  hold  x    y     starter
    {"launch",                   "frames 1",            0,  0,  0, Shown::FirstLetter, true,  "",                 34, 0, 1,   1,  1,   0,    0,   true},
    {"tap while typing 0",       "tap tutorial_tap",    1,  1,  1, Shown::FirstLetter, true,  "cpu_mask",         35, 1, 1.8, -1, -1,  0,  -850, true},
    {"tap while typing 1",       "tap tutorial_tap",    2,  2,  1, Shown::Whole,       false, "cpu_mask",         35, 1, 1.8, -1, -1,  0,  -850, true},
    {"tap after completing",     "tap tutorial_tap",    3,  3,  2, Shown::FirstLetter, true,  "shop_mask",        33, 1, 1.8, -1, -1, -50,  600, true},
    {"typing runs out",          "advance 5",           3,  3,  2, Shown::Whole,       false, "shop_mask",        33, 1, 1.8, -1, -1, -50,  600, true},
    {"tap only completes",       "tap tutorial_tap",    4,  4,  2, Shown::Whole,       false, "shop_mask",        33, 1, 1.8, -1, -1, -50,  600, true},
    {"begins 3",                 "tap tutorial_tap",    5,  5,  3, Shown::FirstLetter, true,  "shop_mask",        33, 1, 1.8, -1, -1, -50,  600, true},
    {"completes 3",              "tap tutorial_tap",    6,  6,  3, Shown::Whole,       false, "shop_mask",        33, 1, 1.8, -1, -1, -50,  600, true},
    {"begins 4",                 "tap tutorial_tap",    7,  7,  4, Shown::FirstLetter, true,  "taskmanager_mask", 34, 1, 1.8,  1,  1, -50,  600, true},
    {"completes 4",              "tap tutorial_tap",    8,  8,  4, Shown::Whole,       false, "taskmanager_mask", 34, 1, 1.8,  1,  1, -50,  600, true},
    {"begins 5",                 "tap tutorial_tap",    9,  9,  5, Shown::FirstLetter, true,  "score_mask",       34, 0, 1,    1,  1, -50,  200, true},
    {"completes 5",              "tap tutorial_tap",   10, 10,  5, Shown::Whole,       false, "score_mask",       34, 0, 1,    1,  1, -50,  200, true},
    {"begins 6",                 "tap tutorial_tap",   11, 11,  6, Shown::FirstLetter, true,  "psu_mask",         34, 1, 1.8, -1, -1,  0,  -560, true},
    {"completes 6",              "tap tutorial_tap",   12, 12,  6, Shown::Whole,       false, "psu_mask",         34, 1, 1.8, -1, -1,  0,  -560, true},
    {"the end clears",           "tap tutorial_tap",   13, 12,  6, Shown::Empty,       false, "",                 34, 1, 1.8, -1, -1,  0,  -560, false},
    {"the end, later",           "advance 2",          13, 12,  6, Shown::Empty,       false, "",                 34, 1, 1.8, -1, -1,  0,  -560, false},
    {"replay",                   "tap tutorial_replay", 0,  0,  0, Shown::FirstLetter, true,  "",                 34, 0, 1,    1,  1,  0,    0,  false},
    {"replay, first tap",        "tap tutorial_tap",    1,  1,  1, Shown::FirstLetter, true,  "cpu_mask",         35, 1, 1.8, -1, -1,  0,  -850, false},
};

// A JSON triple read back as the floats it was printed from.
std::vector<float> floats(const json& triple) { return triple.get<std::vector<float>>(); }
// Turns a row's numbers into the same type as the printed triple, so the two compare exactly. A
// printed 1.8 compared as a double would differ from 1.8f.
std::vector<float> floats(float x, float y, float z) { return {x, y, z}; }

// Handles to the output of one row's print commands. They hold no values until the script has run,
// when they index into the result.
struct Lines {
  Printed dialog, tutorial, character, bubble, holder, starter, log;
};

// The script is built in full first, with the prints placed after each command, then run once, and
// only then checked row by row against the table.
TEST(Tutorial, TapByTapTheDialogAndTheTutorialMoveTogether) {
  const auto sentences = realSentences();
  // The rows use sentences 0 to 6, and the lookup below is unchecked, so fewer than seven must
  // stop the test here.
  ASSERT_GE(sentences.size(), 7u);
  ScriptHarness harness;
  Script script;
  std::vector<Lines> printed;
  for (const Step& step : kSteps) {
    script.run(step.command);
    // The initialisers follow the member order of Lines. A braced list is evaluated left to right,
    // so the prints also enter the script in that order.
    printed.push_back({script.print("inspect Dialog"), script.print("inspect Tutorial"),
                       script.print("element tavik_tech_tips"), script.print("element dialog_text"),
                       script.print("element tavik_holder"), script.print("element starter_text"),
                       script.print("log")});
  }
  const auto result = harness.run("launch main\n" + script.text());
  ASSERT_EQ(result.status, 0) << result.lines.back();

  for (std::size_t i = 0; i < std::size(kSteps); ++i) {
    const Step& step = kSteps[i];
    const Lines& at = printed[i];
    SCOPED_TRACE(std::string(step.what) + " (row " + std::to_string(i) + ")");
    const json& dialog = result[at.dialog]["fields"];
    const json& tutorial = result[at.tutorial]["fields"];
    EXPECT_EQ(tutorial["clicks"], step.clicks);
    EXPECT_EQ(dialog["index"], step.index);
    EXPECT_EQ(dialog["sentenceIndex"], step.sentence);
    EXPECT_EQ(dialog["typing"], step.typing);
    const std::string& sentence = sentences[static_cast<std::size_t>(step.sentence)];
    // The first letter is taken as one byte, so this expects each sentence to begin with a plain
    // ASCII character.
    const std::string expected = step.text == Shown::Empty         ? ""
                                 : step.text == Shown::FirstLetter ? sentence.substr(0, 1)
                                                                   : sentence;
    EXPECT_EQ(dialog["textDisplay"]["text"], expected);
    EXPECT_EQ(dialog["textDisplay"]["fontSize"].get<float>(), step.fontSize);
    for (const char* mask : kMasks) {
      EXPECT_EQ(tutorial[mask]["enabled"], std::string(mask) == step.mask) << mask;
    }
    const json& character = result[at.character];
    EXPECT_EQ(character["animation"]["index"], step.pose);
    EXPECT_EQ(floats(character["scale"]), floats(step.wide, 1, 1));
    EXPECT_EQ(floats(result[at.bubble]["scale"]), floats(step.bubble, 1, 1));
    const json& holder = result[at.holder];
    EXPECT_EQ(floats(holder["scale"]), floats(step.holder, 1, 1));
    EXPECT_EQ(floats(holder["localPosition"]), floats(step.holderX, step.holderY, 0));
    EXPECT_EQ(result[at.starter]["shown"], step.starterShown);
    // Every tap on the tutorial writes its new count.
    if (std::string(step.command) == "tap tutorial_tap") {
      // Only the last log entry is compared, so the count must be the latest thing written when
      // the tap's prints run.
      const json& log = result[at.log]["log"];
      ASSERT_FALSE(log.empty());
      EXPECT_EQ(log.back(), std::to_string(step.clicks));
    }
  }
}

// The overlay is the screen's own: the character and its bubble leave after the last step,
// the bubble's close control takes them and the highlight away at any step, and the replay
// control brings them back at the beginning.
TEST(Tutorial, TheOverlayLeavesAfterTheLastStepClosesOnItsControlAndComesBackOnReplay) {
  ScriptHarness harness;
  Script script;
  // The order matters: shown() below takes 0 for the holder and 1 for the highlight, while
  // clicks() relies on the Tutorial print coming last.
  const char* parts[] = {"tavik_holder", "shop_mask"};
  // Appends prints to the script at the current point and returns their handles, so where it is
  // called decides which moment is observed.
  auto look = [&] {
    std::vector<Printed> at;
    for (const char* part : parts) at.push_back(script.print(std::string("element ") + part));
    at.push_back(script.print("inspect Tutorial"));
    return at;
  };
  // Three taps reach the step that highlights shop_mask, as in the fourth row of kSteps, so the
  // close control has a visible highlight to take away.
  for (int i = 0; i < 3; ++i) script.run("tap tutorial_tap");
  const auto open = look();
  script.run("tap tutorial_close");
  const auto closed = look();
  script.run("tap tutorial_replay");
  const auto replayed = look();
  // The replay reset the count to 0, so thirteen taps reach the end. No time is advanced between
  // them, so each sentence after the first takes one tap to begin and one to complete: 1 + 6 * 2 =
  // 13.
  for (int i = 0; i < 13; ++i) script.run("tap tutorial_tap");
  const auto ended = look();
  // The second replay starts from a finished tutorial, whereas the first started from a closed
  // one.
  script.run("tap tutorial_replay");
  const auto again = look();
  const auto result = harness.run("launch main\n" + script.text());
  ASSERT_EQ(result.status, 0) << result.lines.back();
  auto shown = [&](const std::vector<Printed>& at, std::size_t part) { return result[at[part]]["shown"].get<bool>(); };
  auto clicks = [&](const std::vector<Printed>& at) { return result[at.back()]["fields"]["clicks"].get<int>(); };
  EXPECT_TRUE(shown(open, 0));
  EXPECT_TRUE(shown(open, 1));
  EXPECT_FALSE(shown(closed, 0)) << "closed: the character and bubble";
  EXPECT_FALSE(shown(closed, 1)) << "closed: the highlight";
  EXPECT_EQ(clicks(closed), 3) << "closing leaves the count alone";
  EXPECT_TRUE(shown(replayed, 0));
  EXPECT_EQ(clicks(replayed), 0);
  EXPECT_FALSE(shown(ended, 0)) << "the character leaves after the last step";
  EXPECT_EQ(clicks(ended), 13);
  EXPECT_TRUE(shown(again, 0));
  EXPECT_EQ(clicks(again), 0);
}

TEST(Tutorial, ATwentyFiveLetterSentenceIsTypedInOneSecond) {
  // 50 frames a second, so frame k is at k * 0.02 s; the letters come every 0.04 s.
  struct Row {
    // Counted from launch, not from the row before, so the rows must be in ascending order.
    int frame;
    std::size_t letters;
    bool typing;
  };
  // The first letter is there at once and another follows every second frame, so frame 47 (0.94 s)
  // has 23 + 1 = 24 letters and frame 48 has all 25. Typing stays true for one more interval after
  // the last letter and ends at frame 50.
  const Row rows[] = {{0, 1, true}, {1, 1, true}, {2, 2, true}, {47, 24, true},
                      {48, 25, true}, {49, 25, true}, {50, 25, false}};
  ScriptHarness harness;
  Script script;
  std::vector<Printed> printed;
  int at = 0;
  for (const Row& row : rows) {
    // The script's command takes a number of frames to run, so only the difference from the last
    // row is passed. Row 0 runs none and reads the state straight after launch.
    if (row.frame > at) script.run("frames " + std::to_string(row.frame - at));
    at = row.frame;
    printed.push_back(script.print("inspect dialog_label/Dialog"));
  }
  ScriptOptions options;
  options.fps = 50;
  options.contentDir = shellFixtureContent();
  const auto result = harness.run("launch main\n" + script.text(), options);
  ASSERT_EQ(result.status, 0);
  // Must match the first sentence of the fixture's dialog, since it is written out here rather
  // than read from the content.
  const std::string sentence = "Twenty-five letters here.";
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE("frame " + std::to_string(rows[i].frame));
    const json& fields = result[printed[i]]["fields"];
    EXPECT_EQ(fields["textDisplay"]["text"], sentence.substr(0, rows[i].letters));
    EXPECT_EQ(fields["typing"], rows[i].typing);
  }
}

TEST(Tutorial, ResetDialogWhileTypingStartsTheFirstSentenceAfresh) {
  ScriptHarness harness;
  Script script;
  // An odd frame stops halfway between two letters: 12 intervals have passed, giving 12 + 1 = 13
  // letters, and the next would come at 0.52 s.
  script.run("frames 25");  // 0.5 s: 13 letters in
  const auto midway = script.print("inspect dialog_label/Dialog");
  script.run("tap reset_dialog");
  const auto reset = script.print("inspect dialog_label/Dialog");
  // Two frames are 0.04 s, one letter interval. Typing left over from before the reset would add
  // its own letter in that time and show more than "Tw".
  script.run("frames 2");  // one more letter, not two chains' worth
  const auto next = script.print("inspect dialog_label/Dialog");
  ScriptOptions options;
  options.fps = 50;
  options.contentDir = shellFixtureContent();
  const auto result = harness.run("launch main\n" + script.text(), options);
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result[midway]["fields"]["textDisplay"]["text"], "Twenty-five l");
  EXPECT_EQ(result[reset]["fields"]["textDisplay"]["text"], "T");
  EXPECT_EQ(result[reset]["fields"]["index"], 0);
  EXPECT_EQ(result[next]["fields"]["textDisplay"]["text"], "Tw");
}

TEST(Tutorial, ADialogOfFewerThanSevenSentencesStopsAtItsLastOne) {
  // Two sentences: after the second is complete, further taps only clear the label instead of
  // reaching for a third sentence that is not there.
  struct Row {
    int index, sentence;
    const char* text;
  };
  // The first tap interrupts sentence 0 and begins sentence 1, the second completes it, and the
  // third clears the label. From then on index stays at 2 and sentenceIndex at 1.
  const Row rows[] = {{1, 1, "T"}, {2, 1, "Two."}, {2, 1, ""}, {2, 1, ""}};
  ScriptHarness harness;
  Script script;
  // Printed before the first tap, so the message about the sentence count has to be written during
  // launch.
  const auto log = script.print("log");
  std::vector<Printed> printed;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    script.run("tap short_dialog_tap");
    printed.push_back(script.print("inspect short_dialog_label/Dialog"));
  }
  // Lets a second of game time pass after the last tap, so the screen is read from a game that is
  // still running.
  script.run("advance 1");
  const auto screen = script.print("screen");
  ScriptOptions options;
  options.contentDir = shellFixtureContent();
  const auto result = harness.run("launch main\n" + script.text(), options);
  ASSERT_EQ(result.status, 0);
  const auto lines = result[log]["log"].get<std::vector<std::string>>();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Dialog on short_dialog_label has 2 sentences; 7 are expected"),
            lines.end());
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE("tap " + std::to_string(i + 1));
    const json& fields = result[printed[i]]["fields"];
    EXPECT_EQ(fields["index"], rows[i].index);
    EXPECT_EQ(fields["sentenceIndex"], rows[i].sentence);
    EXPECT_EQ(fields["textDisplay"]["text"], rows[i].text);
  }
  EXPECT_EQ(result[screen]["screen"], 1);
}

}  // namespace
}  // namespace coinrig::app
