// The power supply's heat-clearing countdown, played through `coinrig script`.

#include <gtest/gtest.h>

#include "Catalogue.h"
#include "RecordScript.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

// Plays the countdown one second at a time and compares its count, label and the three heat
// sources after each step. A test buys supplies or writes a record, appends kSecond once for each
// second, runs the script in one go and then walks the output with second(). That lookup works by
// occurrence, so PSUTime inspections made before the first kSecond have to be passed to it as a
// count.
float f(const json& value) { return value.get<float>(); }

// The count follows a line break, so label(29) reads "Clears in:" on one line and "29s" on the
// next.
std::string label(int seconds) { return "Clears in:\n" + std::to_string(seconds) + "s"; }

// Room temperature plus six processor heat steps: a source cleared within the last 0.6 s.
constexpr float kJustCleared = 20.0f + 6 * 0.3f + 0.001f;

// One second of play, then the countdown and the three heat sources.
constexpr const char* kSecond = "advance 1\ninspect PSUTime\ninspect CPUHeat\ninspect GPUHeat\ninspect GPU2Heat\n";

// The members are references into the parsed output, so a Second must not outlive the Result it
// was read from.
struct Second {
  const json& time;
  const json& cpu;
  const json& gpu;
  const json& gpu2;
};

// The k-th kSecond (from 1), after `earlierTimes` other `inspect PSUTime`.
Second second(const ScriptHarness::Result& r, std::size_t earlierTimes, int k) {
  // Turns k into an index from 0. Heat sources are printed by kSecond alone and need no offset:
  // with one earlier time, k = 31 reads PSUTime 31 but CPUHeat 30.
  const auto n = static_cast<std::size_t>(k - 1);
  return {fields(r, "PSUTime", earlierTimes + n), fields(r, "CPUHeat", n), fields(r, "GPUHeat", n),
          fields(r, "GPU2Heat", n)};
}

TEST(PsuTime, TheCountdownRunsFromThirtyToZeroThenClearsEveryHeatSourceAndStartsAgain) {
  ScriptHarness harness;
  writeBalance(harness, Catalogue("psu").price(0));
  // The half second before the purchase puts the later inspections between whole seconds of played
  // time.
  std::string script = "launch main\ntap shop_psu\nadvance 0.5\ntap psu_0\ninspect PSUTime\n";
  // Thirty steps reach 0, the next one resets and the last shows the count falling again.
  for (int k = 1; k <= 32; ++k) script += kSecond;
  auto r = harness.run(script);
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, "PSUTime")["psuTimer"], 30);
  for (int k = 1; k <= 30; ++k) {
    SCOPED_TRACE(k);
    const Second s = second(r, 1, k);
    EXPECT_EQ(s.time["psuTimer"], 30 - k);
    EXPECT_EQ(s.time["psuTime"]["text"], label(30 - k));
    EXPECT_EQ(s.time["psuTime"]["shown"], true);
  }
  // Showing 0, every source has reached its ceiling; the next second clears them all.
  const Second full = second(r, 1, 30);
  for (const json* heat : {&full.cpu, &full.gpu, &full.gpu2}) {
    EXPECT_GE(f((*heat)["overheatValue"]), f((*heat)["maxHeat"]));
  }
  // Zero stays on show for a full second before the reset, so a period of 30 takes 31 steps to
  // come round.
  const Second reset = second(r, 1, 31);
  EXPECT_EQ(reset.time["psuTimer"], 30);
  EXPECT_EQ(reset.time["psuTime"]["text"], label(30));
  for (const json* heat : {&reset.cpu, &reset.gpu, &reset.gpu2}) {
    // The limit is 20 + 6 * 0.3 + 0.001 = 21.801, which leaves room for the heat gained since the
    // clearing.
    EXPECT_LE(f((*heat)["overheatValue"]), kJustCleared);
  }
  const Second next = second(r, 1, 32);
  EXPECT_EQ(next.time["psuTimer"], 29);
  EXPECT_EQ(next.time["psuTime"]["text"], label(29));
  EXPECT_GT(f(next.cpu["overheatValue"]), f(reset.cpu["overheatValue"]));
}

TEST(PsuTime, WithoutTheFirstSupplyTheShorterPeriodWaitsAndNothingIsCleared) {
  ScriptHarness harness;
  writeBalance(harness, Catalogue("psu").price(1));
  std::string script = "launch main\ntap shop_psu\ntap psu_1\n";
  // Longer than the period of 29, so a countdown that was running would have reached its reset
  // within the test.
  for (int k = 1; k <= 35; ++k) script += kSecond;
  auto r = harness.run(script);
  ASSERT_EQ(r.status, 0) << r.lines.back();
  for (int k = 1; k <= 35; ++k) {
    SCOPED_TRACE(k);
    const Second s = second(r, 0, k);
    EXPECT_EQ(s.time["psuOwned"], false);
    EXPECT_EQ(s.time["psuTimer"], 29);
    EXPECT_EQ(s.time["startTime"], 29);
    EXPECT_EQ(s.time["psuTime"]["shown"], false);
    EXPECT_EQ(s.time["psuTime"]["text"], "");
  }
  const Second last = second(r, 0, 35);
  // With nothing clearing it, the processor's heat stops exactly at its maximum.
  EXPECT_EQ(f(last.cpu["overheatValue"]), f(last.cpu["maxHeat"]));
}

TEST(PsuTime, APurchaseThatTakesTheCountBelowZeroMakesTheNextTickReset) {
  ScriptHarness harness;
  // Added in double, so rounding the sum to single precision cannot leave the balance short of the
  // second price.
  writeBalance(harness, static_cast<double>(Catalogue("psu").price(0)) + Catalogue("psu").price(13));
  std::string script = "launch main\ntap shop_psu\nadvance 0.5\ntap psu_0\nadvance 28\ninspect PSUTime\n"
                       "tap psu_13\ninspect PSUTime\n";
  script += kSecond;
  script += kSecond;
  auto r = harness.run(script);
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, "PSUTime")["psuTimer"], 2);
  // After 28 seconds the count is 2. Entry 13 takes 3 off both numbers, giving a count of -1 and a
  // period of 27, and the next tick restarts from 27, not 30.
  EXPECT_EQ(fields(r, "PSUTime", 1)["psuTimer"], -1);
  EXPECT_EQ(fields(r, "PSUTime", 1)["startTime"], 27);
  const Second reset = second(r, 2, 1);
  EXPECT_EQ(reset.time["psuTimer"], 27);
  EXPECT_EQ(reset.time["psuTime"]["text"], label(27));
  for (const json* heat : {&reset.cpu, &reset.gpu, &reset.gpu2}) {
    EXPECT_LE(f((*heat)["overheatValue"]), kJustCleared);
  }
  EXPECT_EQ(second(r, 2, 2).time["psuTimer"], 26);
}

TEST(PsuTime, WithEverySupplyOwnedTheLabelShowsZeroAndTheHeatIsClearedEverySecond) {
  ScriptHarness harness;
  persistence::PSUShopData data;
  // The length has to cover the whole catalogue: an entry left out would count as not bought and
  // keep the period above 0.
  data.bought = persistence::BoolArray(17, true);
  writeRecord(harness, data);
  std::string script = "launch main\nadvance 0.5\n";
  for (int k = 1; k <= 40; ++k) script += kSecond;
  auto r = harness.run(script);
  ASSERT_EQ(r.status, 0) << r.lines.back();
  for (int k = 1; k <= 40; ++k) {
    SCOPED_TRACE(k);
    // A period of 0 leaves nothing to count down, so every inspected second must show 0 and
    // freshly cleared heat.
    const Second s = second(r, 0, k);
    EXPECT_EQ(s.time["startTime"], 0);
    EXPECT_EQ(s.time["psuTimer"], 0);
    EXPECT_EQ(s.time["psuTime"]["text"], label(0));
    for (const json* heat : {&s.cpu, &s.gpu, &s.gpu2}) {
      EXPECT_LE(f((*heat)["overheatValue"]), kJustCleared);
    }
  }
}

}  // namespace
}  // namespace coinrig::app
