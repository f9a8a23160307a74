// The heat model, played through `coinrig script` on the real screen.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "RecordScript.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

TEST(Economy, TheProcessorFirstReachesItsCeilingOnThe267thHeatStep) {
  // The two inspections, at 26.55 and 26.65 s, sit between heat steps, so exactly one step
  // separates them.
  ScriptHarness harness;
  // Heat steps run at 0, 0.1, 0.2 ... s: step 266 at 26.5 s, step 267 at 26.6 s.
  auto r = harness.run("launch main\nadvance 26.55\ninspect CPUHeat\nadvance 0.1\ninspect CPUHeat\ninspect GPUHeat\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_LT(r.out("inspect CPUHeat")["fields"]["overheatValue"].get<double>(), 100.0);
  const double ceiling = r.out("inspect CPUHeat", 1)["fields"]["overheatValue"].get<double>();
  EXPECT_GE(ceiling, 100.0);
  // The first step takes 20 to 20.3; at 0.3 a step, 266 steps give 99.8 and 267 give 100.1.
  EXPECT_NEAR(ceiling, 100.1, 0.05);
  // Inspected only once, after the second advance, so this reading is taken at 26.65 s too.
  EXPECT_LT(r.out("inspect GPUHeat")["fields"]["overheatValue"].get<double>(), 100.0);  // cards grow slower
}

// Once there, the processor stays exactly at its ceiling of 100, step after step.
TEST(Economy, AtItsCeilingTheProcessorStaysAtExactlyAHundred) {
  ScriptHarness harness;
  std::string script = "launch main\nadvance 30.05\n";
  for (int step = 0; step < 4; ++step) script += "inspect CPUHeat\nadvance 0.1\n";
  auto r = harness.run(script);
  ASSERT_EQ(r.status, 0) << r.lines.back();
  for (std::size_t step = 0; step < 4; ++step) {
    EXPECT_EQ(r.out("inspect CPUHeat", step)["fields"]["overheatValue"].get<double>(), 100.0) << "step " << step;
  }
}

// Aggregated every 0.2 s from 0.5 s: the figure changes between 0.65 and 0.75 s (the
// aggregation at 0.7), and not between 0.75 and 0.85, though the parts heat every 0.1 s.
TEST(Economy, SystemHeatIsAggregatedEveryFifthOfASecond) {
  ScriptHarness harness;
  auto r = harness.run("launch main\nadvance 0.65\ninspect SystemHeat\nadvance 0.1\ninspect SystemHeat\n"
                       "advance 0.1\ninspect SystemHeat\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  const auto heat = [&](std::size_t k) { return r.out("inspect SystemHeat", k)["fields"]["systemHeat"].get<double>(); };
  EXPECT_LT(heat(0), heat(1));
  EXPECT_EQ(heat(1), heat(2));
}

TEST(Economy, SystemHeatIsTwentyBeforeItsFirstAggregation) {
  ScriptHarness harness;
  // Reading at 0.45 and 0.55 s brackets the first aggregation, which must fall between them.
  auto r = harness.run("launch main\nadvance 0.45\ninspect SystemHeat\nadvance 0.1\ninspect SystemHeat\n");
  EXPECT_EQ(r.out("inspect SystemHeat")["fields"]["systemHeat"], 20);
  EXPECT_NE(r.out("inspect SystemHeat", 1)["fields"]["systemHeat"], 20);
}

// The rig's heat is the mean over the processor and the cards in the slots that are open:
// a ceiling of 100 per part, whatever heats the others have reached.
TEST(Economy, SystemHeatIsTheMeanOverTheProcessorAndTheOpenCardSlots) {
  struct Case {
    bool one, two;
    int parts;
  };
  for (const Case c : {Case{false, false, 1}, Case{false, true, 1}, Case{true, false, 2}, Case{true, true, 3}}) {
    SCOPED_TRACE(std::string("slot one ") + (c.one ? "open" : "locked") + ", slot two " + (c.two ? "open" : "locked"));
    ScriptHarness harness;
    writeRecord(harness, persistence::GPUSlotData{c.one, c.two, 0, 0});
    auto r = harness.run("launch main\nadvance 8.05\ninspect SystemHeat\n");
    ASSERT_EQ(r.status, 0) << r.lines.back();
    const json& heat = r.out("inspect SystemHeat")["fields"];
    const double cpu = heat["cpuHeat"].get<double>();
    const double one = heat["gpu1Heat"].get<double>();
    const double two = heat["gpu2Heat"].get<double>();
    if (c.parts > 1) {
      EXPECT_GT(std::abs(cpu - one), 1.0) << "the parts' heats tell the means apart";
    }
    EXPECT_EQ(one == 0, !c.one);
    EXPECT_EQ(two == 0, c.parts < 3);
    EXPECT_NEAR(heat["systemHeat"].get<double>(), (cpu + one + two) / c.parts, 1e-3);
    if (c.parts == 3) {
      EXPECT_EQ(two, one) << "both cards heat alike";
    }
  }
}

TEST(Economy, HeatLabelsShowTheTemperatureBeforeTheStepAndTheOverlayReddens) {
  ScriptHarness harness;
  auto r = harness.run("launch main\nframes 1\ninspect CPUHeat\nadvance 20\ninspect CPUHeat\n");
  const json& first = r.out("inspect CPUHeat")["fields"];
  // The label still holds 20 although the same step has already raised overheatValue to 20.3.
  EXPECT_EQ(first["overHeatText"]["text"], "20°C");
  EXPECT_EQ(first["cpuUsage"]["text"], "20%");
  EXPECT_FLOAT_EQ(first["overheatValue"].get<float>(), 20.3f);
  // Alpha is the 0.3 degrees gained over 100, float rounding included, because the JSON comparison
  // has no tolerance.
  EXPECT_EQ(first["overheatImg"]["color"], json::parse("[1, 0, 0, 0.0029999912]"));
  const json& later = r.out("inspect CPUHeat", 1)["fields"];
  // About 200 more steps add some 60 degrees, which puts alpha near 0.6.
  EXPECT_GT(later["overheatImg"]["color"][3].get<double>(), 0.5);
}

}  // namespace
}  // namespace coinrig::app
