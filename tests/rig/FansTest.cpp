// The case fans and the processor fan: restore from their records, the right fan given up
// by an all-in-one cooler, the fan speed that follows the processor heat.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RigScript.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

// Runs the rig from text scripts and checks what the fan components show and save. A test writes
// its saved records into the harness's directory, runs a script of launches, taps and clock steps,
// then reads the component fields and elements the script asked for. Records have to be written
// before the run, because the launch restores them. When a script repeats a question, its answers
// are picked by occurrence from zero, so inserting another one shifts the indices used in the
// checks.
float f(const json& value) { return value.get<float>(); }

TEST(CPUFan, SpinsAtOneMinusTheProcessorHeatAndStopsPastAHundred) {
  ScriptHarness harness;
  // Heat climbs 0.3 a step from 20 and first passes 100 on the step at 26.6 s.
  std::string script = "launch main\nframes 1\ninspect CPUHeat\ninspect CPUFan\n";
  // The long steps bring the clock to about 26.5 s, and the six short ones below then sample both
  // sides of the crossing at 26.6 s.
  for (const double step : {5.0, 5.0, 16.5}) script += "advance " + std::to_string(step) + "\ninspect CPUHeat\ninspect CPUFan\n";
  for (int i = 0; i < 6; ++i) script += "advance 0.05\ninspect CPUHeat\ninspect CPUFan\n";
  script += "advance 5\ninspect CPUHeat\ninspect CPUFan\n";
  auto r = harness.run(script, rigOptions());
  ASSERT_EQ(r.status, 0) << lastLine(r);
  // Without a sample above 100 the loop would never try the clamp to zero, and the test would pass
  // without proving it.
  bool pastHundred = false;
  const std::size_t samples = r.count("inspect CPUFan");
  // Heat and speed are paired by index, so the two counts must match: 1 + 3 + 6 + 1 = 11 samples
  // of each.
  ASSERT_EQ(r.count("inspect CPUHeat"), samples);
  for (std::size_t i = 0; i < samples; ++i) {
    const float heat = f(fields(r, "CPUHeat", i)["overheatValue"]);
    const float speed = f(fields(r, "CPUFan", i)["animator"]["speed"]);
    // Heat 20.3 gives a speed of 0.797, while heat 101 would give -0.01 and is expected as 0. The
    // comparison is exact, so this has to stay in float arithmetic.
    const float expected = 1.0f - heat / 100.0f;
    EXPECT_EQ(speed, expected < 0 ? 0.0f : expected) << "at heat " << heat;
    pastHundred = pastHundred || heat > 100.0f;
  }
  EXPECT_TRUE(pastHundred) << "no sample beyond the ceiling";
  EXPECT_EQ(f(fields(r, "CPUFan")["animator"]["speed"]), 1.0f - 20.3f / 100.0f);
  EXPECT_EQ(f(fields(r, "CPUFan", samples - 1)["animator"]["speed"]), 0.0f);
}

// The rig content with the two components activated first in the given order.
std::filesystem::path activatingFirst(const ScriptHarness& harness, const std::vector<std::string>& first) {
  // The shared content from rigContent serves the whole test program, so the order is edited in a
  // private copy. Call this once per harness: copying onto files that already exist throws.
  const auto content = harness.dir() / "content";
  std::filesystem::copy(rigContent(false), content, std::filesystem::copy_options::recursive);
  const auto file = content / "screens" / "main.json";
  json screen = json::parse(std::ifstream(file));
  json order = json::array();
  for (const auto& type : first) order.push_back(type);
  // The other types keep their relative order, and the moved ones are skipped so that none is
  // listed twice. With CPUFan and Installed first, [A, Installed, CPUFan] becomes [CPUFan,
  // Installed, A].
  for (const auto& type : screen.value("activationOrder", json::array())) {
    if (std::find(first.begin(), first.end(), type.get<std::string>()) == first.end()) order.push_back(type);
  }
  screen["activationOrder"] = order;
  // The temporary stream closes at the end of this statement, so the file is complete before a
  // launch reads it.
  std::ofstream(file) << screen.dump();
  return content;
}

TEST(CPUFan, StaysHiddenAfterARestartWithAnAllInOneCoolerWhicheverActivatesFirst) {
  struct Case {
    std::vector<std::string> first;
    int cooler;
    bool coolingRecord;
    bool shown;
  };
  // Installed cooler numbers are one above the catalogue index: cooling_37 is stored as 38. So 38
  // is an all-in-one that hides the fan, and 37, one entry lower, must leave it shown. The row
  // with 50 has no cooling record, so there the installed record alone has to hide the fan.
  const std::vector<Case> cases = {
      {{"CPUFan", "Installed"}, 38, true, false},
      {{"Installed", "CPUFan"}, 38, true, false},
      {{"CPUFan", "Installed"}, 50, false, false},
      {{"Installed", "CPUFan"}, 37, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first.front() + " first, cooler " + std::to_string(c.cooler));
    ScriptHarness harness;
    ScriptOptions options;
    options.contentDir = activatingFirst(harness, c.first);
    writeRecord(harness, persistence::InstalledData{0, c.cooler, 0, 0, 0});
    if (c.coolingRecord) {
      persistence::CoolingShopData cooling;
      cooling.bought = persistence::BoolArray(50, false);
      // Marks the entries up to and including the installed cooler as bought: for 38, indices 0 to
      // 37 are true and 38 to 49 stay false.
      for (int i = 0; i < c.cooler; ++i) (*cooling.bought)[static_cast<std::size_t>(i)] = true;
      writeRecord(harness, cooling);
    }
    // The fan is looked at again after half a second to catch a later pass that would bring it
    // back.
    auto r = harness.run("launch main\ninspect CPUFan\nelement cpu_fan\nadvance 0.5\nelement cpu_fan\n", options);
    ASSERT_EQ(r.status, 0) << lastLine(r);
    EXPECT_EQ(fields(r, "CPUFan")["active"], c.shown);
    EXPECT_EQ(r.out("element cpu_fan")["imageEnabled"], c.shown);
    EXPECT_EQ(r.out("element cpu_fan", 1)["imageEnabled"], c.shown);
  }
}

TEST(CPUFan, ACoolingRecordOfAnotherLengthIsBroughtToTheCatalogueWithALogLine) {
  struct Case {
    std::size_t length;
    bool logged;
  };
  for (const Case c : {Case{30, true}, Case{80, true}, Case{50, false}}) {
    SCOPED_TRACE(c.length);
    ScriptHarness harness;
    persistence::CoolingShopData cooling;
    cooling.bought = persistence::BoolArray(c.length, true);
    writeRecord(harness, cooling);
    auto r = harness.run("launch main\ninspect CPUFan\nlog\n", rigOptions());
    ASSERT_EQ(r.status, 0) << lastLine(r);
    const json& bought = fields(r, "CPUFan")["bought"];
    ASSERT_EQ(bought.size(), 50u);
    EXPECT_EQ(bought[0], true);
    // The last entry tells padding from cutting: 30 entries are filled up with false, while 80 are
    // cut to the first 50 and keep true here.
    EXPECT_EQ(bought[49], c.length >= 50);
    const std::string line = "CPUFan: cooling record lists " + std::to_string(c.length) + " coolers, not 50; brought to length";
    EXPECT_EQ(r.out("log")["log"].dump().find(line) != std::string::npos, c.logged);
  }
}

TEST(CaseFans, ARestoredRecordShowsTheOwnedFansAndTheirModelsOnTheFirstFrame) {
  ScriptHarness harness;
  writeRecord(harness, persistence::CaseFanData{true, false, true, 3, 7, 8});
  auto r = harness.run(
      "launch main\nelement top_fan\nframes 1\ninspect CaseFans\nelement top_fan\nelement left_fan\nelement right_fan\n",
      rigOptions());
  ASSERT_EQ(r.status, 0) << lastLine(r);
  // Taken before any frame has run, this shows that the first frame is what makes the fan visible.
  EXPECT_FALSE(r.out("element top_fan")["activeSelf"]);
  const json& fans = fields(r, "CaseFans");
  EXPECT_EQ(fans["topInstalled"], 3);
  EXPECT_EQ(fans["rightInstalled"], 7);
  EXPECT_EQ(fans["leftInstalled"], 8);
  EXPECT_TRUE(r.out("element top_fan", 1)["activeSelf"]);
  EXPECT_TRUE(r.out("element left_fan")["activeSelf"]);
  // The right fan is not owned, so it stays hidden although its model 7 is restored and its
  // picture is loaded.
  EXPECT_FALSE(r.out("element right_fan")["activeSelf"]);
  // The models come back from this record, whatever the saved cooler names.
  EXPECT_EQ(fans["top_fan"]["picture"], "CaseFans/casefan_3");
  // Model 3 is a still picture, so its animation is off, whereas model 8 on the left is animated
  // and selected by its index.
  EXPECT_EQ(fans["top_fan_anim"]["enabled"], false);
  EXPECT_EQ(fans["left_fan_anim"]["enabled"], true);
  EXPECT_EQ(fans["left_fan_anim"]["index"], 8);
  EXPECT_EQ(fans["right_fan"]["picture"], "CaseFans/casefan_7_vertical");
}

TEST(CaseFans, TheSavedStateSurvivesTheCoolersRestoreWhicheverActivatesFirst) {
  // A rig that had the double fan and then an all-in-one cooler: the cooler's restore installs
  // the left and top fans and gives the right one up, and must not lose the rest of the record.
  const persistence::CaseFanData saved{true, false, true, 8, 6, 8};
  for (const auto& first : {std::vector<std::string>{"Installed", "CaseFans"}, std::vector<std::string>{"CaseFans", "Installed"}}) {
    SCOPED_TRACE(first.front() + " first");
    ScriptHarness harness;
    ScriptOptions options;
    options.contentDir = activatingFirst(harness, first);
    writeRecord(harness, persistence::InstalledData{0, 38, 0, 0, 0});
    writeRecord(harness, saved);
    // The second launch reads what the first one left on disk, so a restore that saved a damaged
    // record would show up in the second inspection.
    auto r = harness.run("launch main\ninspect CaseFans\nquit\nlaunch main\ninspect CaseFans\n", options);
    ASSERT_EQ(r.status, 0) << lastLine(r);
    for (std::size_t i = 0; i < 2; ++i) {
      const json& fans = fields(r, "CaseFans", i);
      EXPECT_EQ(fans["topOwned"], true);
      EXPECT_EQ(fans["rightOwned"], false);
      EXPECT_EQ(fans["leftOwned"], true);
      EXPECT_EQ(fans["topInstalled"], 8);
      EXPECT_EQ(fans["rightInstalled"], 6);
      EXPECT_EQ(fans["leftInstalled"], 8);
      EXPECT_EQ(fans["left_fan_anim"], (json{{"enabled", true}, {"index", 8}, {"speed", 1}}));
    }
    EXPECT_EQ(fields(r, "CaseFans", 1)["data"], fields(r, "CaseFans")["data"]);
  }
}

TEST(CaseFans, ADoubleFanBoughtAfterAnAllInOneIsStillOwnedAfterARestart) {
  // The cooler stays installed (the double fan is a lower entry), so the restart restores the
  // all-in-one; the right fan the player paid for after it must stay theirs.
  ScriptHarness harness;
  writeBalance(harness, 1e30);
  auto r = harness.run(
      "launch main\ntap shop_cooling\ntap cooling_37\ntap cooling_34\nadvance 0.2\ninspect CaseFans\n"
      "element right_fan\nquit\nlaunch main\nadvance 0.2\ninspect CaseFans\nelement right_fan\ninspect Installed\n",
      rigOptions());
  ASSERT_EQ(r.status, 0) << lastLine(r);
  EXPECT_EQ(fields(r, "CaseFans")["rightOwned"], true);
  EXPECT_TRUE(r.out("element right_fan")["activeSelf"]);
  EXPECT_EQ(fields(r, "CaseFans", 1)["rightOwned"], true);
  EXPECT_TRUE(r.out("element right_fan", 1)["activeSelf"]);
  // 38 is cooling_37, so buying cooling_34 afterwards did not replace the all-in-one.
  EXPECT_EQ(fields(r, "Installed")["coolerInstalled"], 38);
}

TEST(CaseFans, AnAllInOneCoolerHidesTheRightFanAtOnceAndTheNextPassStopsIt) {
  ScriptHarness harness;
  writeBalance(harness, 1e30);
  // The answers come in this order: right_fan 0 and CaseFans 0 follow the double fan, the pair
  // numbered 1 follows the all-in-one before time moves, and the pair numbered 2 comes 0.1 s
  // later. CaseFans 3 is read after the restart.
  auto r = harness.run(
      "launch main\ntap shop_cooling\ntap cooling_34\nelement right_fan\ninspect CaseFans\nadvance 0.2\n"
      "tap cooling_37\nelement right_fan\ninspect CaseFans\nadvance 0.1\ninspect CaseFans\nelement right_fan\n"
      "quit\nlaunch main\ninspect CaseFans\nfiles\n",
      rigOptions());
  ASSERT_EQ(r.status, 0) << lastLine(r);
  // "UNLOCK DOUBLE FAN" installs model 6 on the right, which shows before any frame.
  EXPECT_TRUE(r.out("element right_fan")["activeSelf"]);
  EXPECT_EQ(fields(r, "CaseFans")["right_fan_anim"], (json{{"enabled", true}, {"index", 6}, {"speed", 1}}));
  // "Corsair H80i (AIO)" gives the right position up: hidden at once, still spinning...
  EXPECT_FALSE(r.out("element right_fan", 1)["activeSelf"]);
  EXPECT_EQ(fields(r, "CaseFans", 1)["rightOwned"], false);
  EXPECT_EQ(fields(r, "CaseFans", 1)["right_fan_anim"]["enabled"], true);
  EXPECT_EQ(fields(r, "CaseFans", 1)["leftInstalled"], 8);
  EXPECT_EQ(fields(r, "CaseFans", 1)["topInstalled"], 8);
  // ... until the next pass stops its animation.
  EXPECT_EQ(fields(r, "CaseFans", 2)["right_fan_anim"]["enabled"], false);
  EXPECT_FALSE(r.out("element right_fan", 2)["activeSelf"]);
  // Every install and owned change saved the whole record.
  EXPECT_EQ(fields(r, "CaseFans", 3)["data"], (json{{"topOwned", true}, {"rightOwned", false}, {"leftOwned", true},
                                        {"topInstalled", 8}, {"rightInstalled", 6}, {"leftInstalled", 8}}));
  EXPECT_EQ(r.out("files")["files"]["caseFans.data"], 218);
  EXPECT_EQ(r.out("files")["files"]["installed.data"], 220);
}

}  // namespace
}  // namespace coinrig::app
