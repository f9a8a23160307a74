// The processor shop and the shop pattern it shares, played through `coinrig script`.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "RecordScript.h"
#include "shops/ShopPattern.h"

namespace coinrig::app {
namespace {

using nlohmann::json;
using persistence::CPUShopData;

// JSON hands numbers back as doubles, so rates and prices are narrowed to float first; the exact
// comparisons below then meet values such as 200.0f * 1.11f at the precision they were computed
// in. Balances skip this, since 199.99 is compared as a double.
float f(const json& value) { return value.get<float>(); }

// Inspect lines of one run: CPUShop, Score, CPUHeat, Installed, then the bought button.
constexpr const char* kLook = "inspect CPUShop\ninspect Score\ninspect CPUHeat\ninspect Installed\n";

// The balance equals the first price of 200, which pins the limit: a price equal to the balance is
// affordable and leaves exactly 0.
TEST(CpuShop, AnExactBalanceBuysTheFirstModelAndSetsItsRowInstalledAndRates) {
  ScriptHarness harness;
  writeBalance(harness, 200);
  // Score and CPUHeat are inspected before the tap and again in kLook, so their occurrence 0 is
  // the baseline and occurrence 1 the state after the purchase. CPUShop and Installed appear once,
  // after it.
  auto r = harness.run(std::string("launch main\ninspect Score\ninspect CPUHeat\ntap cpu_0\n") + kLook +
                       "element cpu_0\nelement cpu_shop\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  const json& before = fields(r, "Score");
  const json& shop = fields(r, "CPUShop");
  const json& score = fields(r, "Score", 1);
  EXPECT_EQ(score["score"], 0.0);
  EXPECT_EQ(f(score["cpuMining"]), f(before["cpuMining"]) + 1.0f);
  EXPECT_EQ(f(fields(r, "CPUHeat", 1)["heatGrowth"]), f(fields(r, "CPUHeat")["heatGrowth"]));  // reduction 0
  // Installed numbers count from 1: entry 0 gives 1, as entry 20 gives 21 further down.
  EXPECT_EQ(fields(r, "Installed")["cpuInstalled"], 1);
  EXPECT_EQ(shop["owned"][0], 1);
  EXPECT_EQ(shop["bought"][0], true);
  EXPECT_EQ(f(shop["prices"][0]), 200.0f * 1.11f);
  const json& row = r.out("element cpu_0")["children"];
  EXPECT_EQ(row[1]["text"], "222");
  EXPECT_EQ(row[2]["text"], "1");
  EXPECT_EQ(r.out("element cpu_shop")["sound"]["plays"], 1);
  EXPECT_TRUE(std::filesystem::exists(harness.dir() / "cpuShop.data"));
}

TEST(CpuShop, OneCoinShortDoesNothingAtAll) {
  ScriptHarness harness;
  writeBalance(harness, 199.99);
  auto r = harness.run("launch main\ntap cpu_0\ninspect CPUShop\ninspect Score\nelement cpu_shop\nelement cpu_0\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(fields(r, "CPUShop")["owned"][0], 0);
  EXPECT_EQ(fields(r, "Score")["score"], 199.99);
  EXPECT_EQ(r.out("element cpu_shop")["sound"]["plays"], 0);
  EXPECT_EQ(r.out("element cpu_0")["children"][2]["text"], "0");
  EXPECT_FALSE(std::filesystem::exists(harness.dir() / "cpuShop.data"));
}

TEST(CpuShop, ASecondUnitCostsMoreAndLowersTheHeatGrowthOnlyOnce) {
  ScriptHarness harness;
  // 6400 + 7104 pays for both units, the second at 6400 x 1.11; the spare coin keeps float
  // rounding of the grown price from refusing the second tap.
  writeBalance(harness, 6400 + 7104.0 + 1);
  auto r = harness.run(
      "launch main\ninspect CPUHeat\ninspect Score\n"
      "tap cpu_5\nelement cpu_5\ninspect CPUHeat\ntap cpu_5\nelement cpu_5\ninspect CPUHeat\ninspect Score\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.out("element cpu_5")["children"][1]["text"], "7104");
  EXPECT_EQ(r.out("element cpu_5", 1)["children"][1]["text"], "7885");
  EXPECT_EQ(r.out("element cpu_5", 1)["children"][2]["text"], "2");
  const float growth = f(fields(r, "CPUHeat")["heatGrowth"]);
  EXPECT_EQ(f(fields(r, "CPUHeat", 1)["heatGrowth"]), growth - 0.00638f);
  // Occurrence 2 follows the second tap and still shows a single reduction of 0.00638, while the
  // mining rate below grows by 6 for each unit.
  EXPECT_EQ(f(fields(r, "CPUHeat", 2)["heatGrowth"]), growth - 0.00638f);
  EXPECT_EQ(f(fields(r, "Score", 1)["cpuMining"]), f(fields(r, "Score")["cpuMining"]) + 6.0f + 6.0f);
}

TEST(CpuShop, PricesFromTenThousandToOneE15UseThePlayersShopPattern) {
  ScriptHarness harness;
  writeBalance(harness, 1e6);
  std::ofstream(harness.dir() / "prefs.json") << R"({"shopFormat": "0.000E0"})";
  // 6400 x 1.11^4 is still under 10000; the fifth unit takes it over.
  std::string script = "launch main\n";
  // Each pass prints the row once, so occurrence i shows the price after i + 1 purchases:
  // occurrence 3 is 6400 x 1.11^4, about 9716, and occurrence 4 about 10784, shown as 1.078E4.
  for (int i = 0; i < 5; ++i) script += "tap cpu_5\nelement cpu_5\n";
  // Entry 9 starts at 102400: its next price sits in the middle band too.
  script += "tap cpu_9\nelement cpu_9\n";
  auto r = harness.run(script);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.out("element cpu_5", 3)["children"][1]["text"], "9716");
  EXPECT_EQ(r.out("element cpu_5", 4)["children"][1]["text"], "1.078E4");
  EXPECT_EQ(r.out("element cpu_9")["children"][1]["text"], "1.137E5");
}

TEST(CpuShop, BuyingALowerModelLaterKeepsTheBestInstalled) {
  ScriptHarness harness;
  writeBalance(harness, 1e9);
  // Entry 20 has to go first: if a purchase simply stored its own number, buying entry 10
  // afterwards would lower 21 to 11.
  auto r = harness.run("launch main\ntap cpu_20\ntap cpu_10\ninspect Installed\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(fields(r, "Installed")["cpuInstalled"], 21);
}

struct RecordCase {
  const char* what;
  CPUShopData record;
  int entry;
  // The count expected after activation. It differs from the stored one when a bought entry has 0
  // or no count at all: it then becomes 1.
  int owned;
  float mining;     // added to the processor rate
  float price;      // the entry's price after activation
  int reductions;   // heat-growth reductions applied
};

TEST(CpuShop, ActivationReappliesEveryBoughtEntryOfTheRecord) {
  // Passing no `owned` gives a record without a count array, which is a different input from a
  // stored 0. `entry` must be below `size`, as the arrays are indexed unchecked.
  auto record = [](int entry, std::optional<int> owned, std::size_t size = 50) {
    CPUShopData data;
    data.bought = persistence::BoolArray(size, false);
    (*data.bought)[static_cast<std::size_t>(entry)] = true;
    if (owned) {
      data.owned = persistence::Int32Array(size, 0);
      (*data.owned)[static_cast<std::size_t>(entry)] = *owned;
    }
    return data;
  };
  // The power is taken in double and narrowed once. Four float multiplications by 1.11f could
  // round differently, and the price check below is exact.
  const float pow4 = static_cast<float>(std::pow(static_cast<double>(1.11f), 4.0));
  const std::vector<RecordCase> cases = {
      {"bought without a count is one unit", record(3, 0), 3, 1, 4, 1600 * 1.11f, 1},
      {"a record without counts at all", record(3, std::nullopt), 3, 1, 4, 1600 * 1.11f, 1},
      {"four units in one call and one power", record(3, 4), 3, 4, 16, 1600 * pow4, 1},
      {"the last entry too", record(49, 2), 49, 2, 100, 112589990684262400.0f * static_cast<float>(std::pow(static_cast<double>(1.11f), 2.0)), 0},
      {"a shorter record from a smaller catalogue", record(7, 1, 10), 7, 1, 8, 25600 * 1.11f, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A launch in a directory without a record gives the base rates that the case's own launch is
    // measured against.
    ScriptHarness fresh;
    auto base = fresh.run("launch main\ninspect Score\ninspect CPUHeat\n");
    ScriptHarness harness;
    writeRecord(harness, c.record);
    auto r = harness.run("launch main\ninspect CPUShop\ninspect Score\ninspect CPUHeat\nelement cpu_" +
                         std::to_string(c.entry) + "\n");
    ASSERT_EQ(r.status, 0);
    const auto k = static_cast<std::size_t>(c.entry);
    EXPECT_EQ(fields(r, "CPUShop")["owned"][k], c.owned);
    EXPECT_EQ(f(fields(r, "CPUShop")["prices"][k]), c.price);
    EXPECT_EQ(f(fields(r, "Score")["cpuMining"]), f(fields(base, "Score")["cpuMining"]) + c.mining);
    EXPECT_EQ(f(fields(r, "CPUHeat")["heatGrowth"]),
              f(fields(base, "CPUHeat")["heatGrowth"]) - static_cast<float>(c.reductions) * 0.00638f);
    EXPECT_EQ(r.out("element cpu_" + std::to_string(c.entry))["children"][2]["text"], std::to_string(c.owned));
    EXPECT_EQ(fields(r, "CPUShop")["owned"].size(), 50u);
  }
}

TEST(CpuShop, AnOversizedRecordIsCutToTheCatalogueAndSavedAtItsLength) {
  ScriptHarness harness;
  CPUShopData data;
  data.bought = persistence::BoolArray(80, true);
  data.owned = persistence::Int32Array(80, 1);
  writeRecord(harness, data);
  writeBalance(harness, 300);
  // Activation leaves entry 0 with one unit at a price of 222, so 300 coins buy the second and the
  // count becomes 2.
  auto r = harness.run("launch main\ntap cpu_0\ninspect CPUShop\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(fields(r, "CPUShop")["owned"].size(), 50u);
  EXPECT_EQ(fields(r, "CPUShop")["owned"][0], 2);
  auto check = harness.run("launch main\ninspect CPUShop\n");
  EXPECT_EQ(fields(check, "CPUShop")["cpuShopData"]["bought"].size(), 50u);
}

TEST(ShopPattern, ButtonIndicesParseOnlyWholeNumbersInsideTheCatalogue) {
  struct Case {
    std::string_view name;
    std::optional<int> index;
  };
  const std::vector<Case> cases = {
      {"cpu_0", 0},      {"cpu_49", 49},  {"cpu_+7", 7},     {"cpu_50", std::nullopt},
      {"cpu_-1", std::nullopt}, {"cpu_", std::nullopt}, {"cpu", std::nullopt},
      {"cpu_4x", std::nullopt}, {"cpu_ 4", std::nullopt}, {"cpu_99999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    // The digits start at offset 4, after `cpu_`, and 50 is the exclusive limit. A plus sign is
    // accepted, while a space, trailing letters, a number too big for int and a name shorter than
    // the offset give no index.
    EXPECT_EQ(game::shop::parseIndex(c.name, 4, 50), c.index) << c.name;
  }
}

}  // namespace
}  // namespace coinrig::app
