// The cooling shop played through `coinrig script`: its catalogue and rows, what a purchase
// does to the ceilings, the installed cooler, the processor fan picture and the case fans, row
// removal, and what its record brings back at activation.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>

#include "OneTimeRows.h"
#include "Catalogue.h"
#include "RecordScript.h"
#include "numbers/NumberPattern.h"

namespace coinrig::app {
namespace {

using nlohmann::json;
using persistence::CoolingShopData;

// Reads ceilings and sizes as float, the type in which the expected values below are computed.
float f(const json& value) { return value.get<float>(); }


// Number of rows, default length of a record and upper bound for indexes. It has to match the
// catalogue's length.
constexpr int kCoolers = 50;
// Looks after the rows of the list: print() adds the row queries to a script, and expect() checks
// their output against the set of bought indexes. Both calls need the same set.
const OneTimeRows kList{"cooling_shop_content", "cooling_", kCoolers};

// Read once while the program's globals are set up, before a test runs. Expected prices and
// degrees come from here, so they follow the data file.
const Catalogue kCatalogue("cooling");
float price(int i) { return kCatalogue.price(static_cast<std::size_t>(i)); }

std::string row(int j) { return "cooling_" + std::to_string(j); }

// Opens in binary mode so that no platform translates line ends, which would spoil a byte
// comparison. A file that cannot be opened reads as an empty string.
std::string bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A saved record with the flags in `set` on and the rest off. Every index must be below `size`, as
// the element access is unchecked. A size other than 50 stands for a record saved with a shorter
// or longer catalogue.
CoolingShopData record(const std::set<int>& set, std::size_t size = kCoolers) {
  CoolingShopData data;
  // Fills in the optional flag array. A CoolingShopData left as constructed has none, which the
  // activation test uses as a case of its own.
  data.bought = persistence::BoolArray(size, false);
  for (int i : set) (*data.bought)[static_cast<std::size_t>(i)] = true;
  return data;
}

// The three ceilings once the coolers in `bought` are owned.
struct Ceilings {
  float cpu = 100;
  // One value for both cards, since a cooler lowers GPUHeat and GPU2Heat alike.
  float gpu = 100;
};

// Starts at 100 and takes off the degrees of each cooler owned, whatever the order of purchase.
// For {4, 37} the processor loses 0 + 3 and ends at 97, the cards lose 2 + 3 and end at 95.
Ceilings ceilings(const std::set<int>& bought) {
  Ceilings c;
  for (int i : bought) {
    // Indexes beyond the catalogue have no degrees to read and change nothing.
    if (i >= kCoolers) continue;
    c.cpu -= kCatalogue.number(static_cast<std::size_t>(i), "cpu");
    c.gpu -= kCatalogue.number(static_cast<std::size_t>(i), "gpu");
  }
  return c;
}

TEST(CoolingShop, ARemovedRowTakesOneRowOfTheListsHeight) {
  ScriptHarness harness;
  auto r = harness.run("launch main\ninspect CoolingShop\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  // The expected height comes from the authored list, its content height divided by 50 rows, so a
  // changed layout needs no new number here.
  EXPECT_EQ(f(fields(r, "CoolingShop")["removeHeight"]), kList.authored().contentSize[1].get<float>() / kCoolers);
}

TEST(CoolingShop, TheExactPriceBuysTheStockFanAndTakesTheFirstRowOut) {
  ScriptHarness harness;
  // Exactly the first row's price, so the purchase passes only if a balance equal to the price is
  // enough, and the score must end at 0.
  writeBalance(harness, 75);
  Script s;
  s.run("launch main");
  s.run("tap shop_cooling");
  s.run("tap cooling_0");
  const Printed score = s.print("inspect Score");
  const Printed cpu = s.print("inspect CPUHeat");
  const Printed gpu = s.print("inspect GPUHeat");
  const Printed gpu2 = s.print("inspect GPU2Heat");
  const Printed installed = s.print("inspect Installed");
  const Printed fans = s.print("inspect CaseFans");
  const Printed fan = s.print("element cpu_fan");
  const Printed shop = s.print("inspect CoolingShop");
  const Printed sound = s.print("element cooling_shop");
  const auto rows = kList.print(s, {0});
  const Printed files = s.print("files");
  auto r = harness.run(s.text());
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, score)["score"], 0.0);
  EXPECT_EQ(fields(r, cpu)["maxHeat"], 99);
  EXPECT_EQ(fields(r, gpu)["maxHeat"], 100);
  EXPECT_EQ(fields(r, gpu2)["maxHeat"], 100);
  // Holds the index plus one, so that 0 can mean that no cooler is installed. Row 0 therefore
  // gives 1.
  EXPECT_EQ(fields(r, installed)["coolerInstalled"], 1);
  EXPECT_EQ(fields(r, installed)["cpuFanAnim"]["index"], 1);
  EXPECT_EQ(r[fan]["imageEnabled"], true);
  for (const char* owned : {"leftOwned", "topOwned", "rightOwned"}) EXPECT_EQ(fields(r, fans)[owned], false) << owned;
  EXPECT_EQ(fields(r, shop)["bought"][0], true);
  // The removed row leaves a null in its slot instead of shortening the array, so the other
  // buttons keep the index of their cooler.
  EXPECT_TRUE(fields(r, shop)["coolingShopButtons"][0].is_null());
  EXPECT_EQ(r[sound]["sound"]["plays"], 1);
  kList.expect(r, rows, {0});
  EXPECT_EQ(r[files]["files"]["coolingShop.data"], 197);
  // Byte for byte the file a device holds with only the first cooler bought.
  EXPECT_EQ(bytes(harness.dir() / "coolingShop.data"), bytes(fixture("CoolingShopData_first.data")));

  // Runs a second time in the same harness directory, so this launch reads the record the purchase
  // has just written.
  auto again = harness.run("launch main\ninspect CoolingShop\n");
  ASSERT_EQ(again.status, 0);
  EXPECT_EQ(fields(again, "CoolingShop")["coolingShopData"]["bought"], fields(r, shop)["bought"]);
}

// The counterpart of the exact price: at 74.99 the score, the ceiling, the sound and the rows stay
// as they were.
TEST(CoolingShop, OneCoinShortDoesNothing) {
  ScriptHarness harness;
  writeBalance(harness, 74.99);
  Script s;
  s.run("launch main");
  s.run("tap shop_cooling");
  s.run("tap cooling_0");
  const Printed score = s.print("inspect Score");
  const Printed cpu = s.print("inspect CPUHeat");
  const Printed sound = s.print("element cooling_shop");
  const auto rows = kList.print(s, {});
  auto r = harness.run(s.text());
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, score)["score"], 74.99);
  EXPECT_EQ(fields(r, cpu)["maxHeat"], 100);
  EXPECT_EQ(r[sound]["sound"]["plays"], 0);
  kList.expect(r, rows, {});
  // A refused purchase must not create a record either, neither the shop's own nor that of the
  // installed parts.
  EXPECT_FALSE(std::filesystem::exists(harness.dir() / "coolingShop.data"));
  EXPECT_FALSE(std::filesystem::exists(harness.dir() / "installed.data"));
}

struct PurchaseCase {
  const char* what;
  // Indexes in the order they are tapped. The order counts: 34 then 37 ends without the right fan,
  // 37 then 34 ends with it.
  std::vector<int> order;
  // Highest index bought plus one, whatever came last: {37, 0} gives 38.
  int cooler;      // installed cooler afterwards
  bool fanPicture;  // the processor fan's image afterwards
  bool left, top, right;
};

// Purchases from a fresh rig, one after another. The best cooler is installed; the processor
// fan picture shows while no all-in-one is installed; any entry from the first unlock on owns the left fan,
// from the second unlock on the top fan too, and only the double-fan unlock the right one,
// while installing an all-in-one cooler gives the right position up.
TEST(CoolingShop, PurchasesLowerTheCeilingsInstallTheBestCoolerAndOwnTheCaseFans) {
  const std::vector<PurchaseCase> cases = {
      {"the stock fan", {0}, 1, true, false, false, false},
      {"an air cooler before the first unlock", {3}, 4, true, false, false, false},
      {"UNLOCK CASE FAN 1", {4}, 5, true, true, false, false},
      {"UNLOCK CASE FAN 2", {14}, 15, true, true, true, false},
      {"Corsair H80i (AIO)", {37}, 38, false, true, true, false},
      {"UNLOCK DOUBLE FAN", {34}, 35, true, true, true, true},
      {"the double fan, then an all-in-one", {34, 37}, 38, false, true, true, false},
      {"an all-in-one, then the double fan", {37, 34}, 38, false, true, true, true},
      {"an air cooler after an all-in-one", {37, 0}, 38, false, true, true, false},
      {"index 40 and then index 10", {40, 10}, 41, false, true, true, false},
      {"several rows", {49, 0, 25, 24, 26, 48}, 50, false, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptHarness harness;
    // Enough for any of the orders below, even the dearest row at about 4.2e16.
    const double balance = 1e20;
    writeBalance(harness, balance);
    Script s;
    s.run("launch main");
    s.run("tap shop_cooling");
    for (int i : c.order) s.run("tap " + row(i));
    const Printed score = s.print("inspect Score");
    const Printed cpu = s.print("inspect CPUHeat");
    const Printed gpu = s.print("inspect GPUHeat");
    const Printed gpu2 = s.print("inspect GPU2Heat");
    const Printed installed = s.print("inspect Installed");
    const Printed fans = s.print("inspect CaseFans");
    const Printed fan = s.print("element cpu_fan");
    const Printed sound = s.print("element cooling_shop");
    // Rows and ceilings depend only on what was bought, so a set will do for them; the balance
    // below needs the original order.
    const std::set<int> bought(c.order.begin(), c.order.end());
    const auto rows = kList.print(s, bought);
    auto r = harness.run(s.text());
    ASSERT_EQ(r.status, 0) << r.lines.back();
    double left = balance;
    // Repeats the subtractions one by one and in purchase order, because doubles near 1e20 lie
    // 16384 apart. Taking off the 75 of row 0 leaves the balance unchanged, and summing the prices
    // first could round differently.
    for (int i : c.order) left -= static_cast<double>(price(i));
    EXPECT_EQ(fields(r, score)["score"], left);
    const Ceilings expected = ceilings(bought);
    EXPECT_EQ(f(fields(r, cpu)["maxHeat"]), expected.cpu);
    EXPECT_EQ(f(fields(r, gpu)["maxHeat"]), expected.gpu);
    EXPECT_EQ(f(fields(r, gpu2)["maxHeat"]), expected.gpu);
    EXPECT_EQ(fields(r, installed)["coolerInstalled"], c.cooler);
    EXPECT_EQ(r[fan]["imageEnabled"], c.fanPicture);
    EXPECT_EQ(fields(r, fans)["leftOwned"], c.left);
    EXPECT_EQ(fields(r, fans)["topOwned"], c.top);
    EXPECT_EQ(fields(r, fans)["rightOwned"], c.right);
    // One sound for each purchase, so the count equals the number of taps that bought something.
    EXPECT_EQ(r[sound]["sound"]["plays"], c.order.size());
    kList.expect(r, rows, bought);
  }
}

TEST(CoolingShop, TheFirstAllInOneSwitchesTheProcessorFanOffAndPutsItsFansIn) {
  ScriptHarness harness;
  // Exactly the price of row 37, the first all-in-one, bought on a rig with no earlier cooler. The
  // case fans found afterwards therefore come from this single purchase.
  writeBalance(harness, 10307921510400.0);
  auto r = harness.run("launch main\ntap shop_cooling\ntap cooling_37\ninspect Installed\ninspect CaseFans\ninspect CPUFan\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, "Installed")["coolerInstalled"], 38);
  EXPECT_EQ(fields(r, "CaseFans")["leftInstalled"], 8);
  EXPECT_EQ(fields(r, "CaseFans")["topInstalled"], 8);
  EXPECT_EQ(fields(r, "CaseFans")["rightOwned"], false);
  EXPECT_EQ(fields(r, "CPUFan")["active"], false);
}

struct RecordCase {
  const char* what;
  CoolingShopData record;
  std::set<int> bought;  // the entries the shop holds as bought afterwards
};

// Activation lowers the ceilings again and takes the bought rows out; the case fans, the fan
// picture and the installed cooler come back from their own records, not from this one.
TEST(CoolingShop, ActivationReappliesTheRecordAndTakesTheBoughtRowsOut) {
  // `all` holds indexes 0 to 49, and `beyond` adds 50 to 59, entries for which the catalogue has
  // no row.
  std::set<int> all;
  for (int i = 0; i < kCoolers; ++i) all.insert(i);
  std::set<int> beyond = all;
  for (int i = kCoolers; i < 60; ++i) beyond.insert(i);
  CoolingShopData absent;
  // The odd lengths matter here: with a record of 10 flags, coolers 10 to 49 count as not bought;
  // with 60 flags, the last ten are dropped; without an array, nothing is bought.
  const std::vector<RecordCase> cases = {
      {"three coolers", record({0, 4, 37}), {0, 4, 37}},
      {"two rows apart", record({10, 40}), {10, 40}},
      {"every cooler", record(all), all},
      {"a record from a shorter catalogue", record({2, 9}, 10), {2, 9}},
      {"a record longer than the catalogue", record(beyond, 60), all},
      {"a record without its flag array", absent, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptHarness harness;
    // Written before the script starts, because the shop reads its record when the launch
    // activates it.
    writeRecord(harness, c.record);
    Script s;
    s.run("launch main");
    const Printed shop = s.print("inspect CoolingShop");
    const Printed cpu = s.print("inspect CPUHeat");
    const Printed gpu = s.print("inspect GPUHeat");
    const Printed gpu2 = s.print("inspect GPU2Heat");
    const Printed fans = s.print("inspect CaseFans");
    const Printed installed = s.print("inspect Installed");
    const auto rows = kList.print(s, c.bought);
    // The first heat reading is taken right at launch; this lets a second of game time pass so
    // that the temperature can be read again.
    s.run("advance 1");
    const Printed later = s.print("inspect CPUHeat");
    auto r = harness.run(s.text());
    ASSERT_EQ(r.status, 0) << r.lines.back();
    // The shop's array has the catalogue's length whatever the record's was. The loop below
    // indexes by it, hence the assertion that stops.
    ASSERT_EQ(fields(r, shop)["bought"].size(), static_cast<std::size_t>(kCoolers));
    for (int i = 0; i < kCoolers; ++i) {
      const auto k = static_cast<std::size_t>(i);
      EXPECT_EQ(fields(r, shop)["bought"][k], c.bought.contains(i)) << i;
      // Flag and button must agree: a bought entry has lost its button, any other still has one.
      EXPECT_EQ(fields(r, shop)["coolingShopButtons"][k].is_null(), c.bought.contains(i)) << i;
    }
    const Ceilings expected = ceilings(c.bought);
    EXPECT_EQ(f(fields(r, cpu)["maxHeat"]), expected.cpu);
    EXPECT_EQ(f(fields(r, gpu)["maxHeat"]), expected.gpu);
    EXPECT_EQ(f(fields(r, gpu2)["maxHeat"]), expected.gpu);
    // No fan is owned even where the record contains an unlock, as with row 4 in the first case,
    // because only this shop's record was written.
    for (const char* owned : {"leftOwned", "topOwned", "rightOwned"}) EXPECT_EQ(fields(r, fans)[owned], false);
    EXPECT_EQ(fields(r, installed)["coolerInstalled"], 0);
    kList.expect(r, rows, c.bought);
    // A fully cooled processor sits at room temperature.
    if (c.bought == all) {
      // With every cooler owned the ceiling is 100 - 80 = 20, and the temperature has to sit at
      // that value.
      EXPECT_EQ(fields(r, later)["overheatValue"], 20);
    }
  }
}

// Loads the same fixture that the first purchase must reproduce byte for byte, so reading and
// writing are held to one file.
TEST(CoolingShop, AFileFromADeviceIsReappliedAtActivation) {
  ScriptHarness harness;
  ASSERT_TRUE(std::filesystem::copy_file(fixture("CoolingShopData_first.data"), harness.dir() / "coolingShop.data"));
  Script s;
  s.run("launch main");
  const Printed cpu = s.print("inspect CPUHeat");
  const auto rows = kList.print(s, {0});
  auto r = harness.run(s.text());
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, cpu)["maxHeat"], 99);
  kList.expect(r, rows, {0});
}

// What the shop rebuilds at every launch, and what the rig restores beside it (the installed
// cooler, the case fans with their models), equals what the purchases had built.
TEST(CoolingShop, ARestartRestoresTheCeilingsTheRowsTheCoolerAndTheCaseFans) {
  ScriptHarness harness;
  writeBalance(harness, 1e20);
  // Mixes case fans, two unlocks, air coolers and an all-in-one, out of price order. The ceilings
  // come to 93 for the processor and 89 for the cards, and row 45 is the best, hence the 46 below.
  const std::vector<int> order = {7, 34, 2, 45, 14, 30};
  const std::set<int> bought(order.begin(), order.end());
  Script s;
  s.run("launch main");
  s.run("tap shop_cooling");
  for (int i : order) s.run("tap " + row(i));
  std::vector<Printed> look[2];
  OneTimeRows::Listed rows[2];
  // The position in this array is the second index of `look`: 0 to 2 are the heat sources, 3 the
  // case fans, 4 the installed parts and 5 the shop. Reordering it means changing the checks
  // below.
  const char* components[] = {"CPUHeat", "GPUHeat", "GPU2Heat", "CaseFans", "Installed", "CoolingShop"};
  // Pass 0 queries the rig as the purchases left it, pass 1 after quitting and launching again.
  // Both go into one script, which runs after the loop.
  for (int run = 0; run < 2; ++run) {
    if (run == 1) {
      s.run("quit");
      s.run("launch main");
    }
    for (const char* component : components) look[run].push_back(s.print(std::string("inspect ") + component));
    rows[run] = kList.print(s, bought);
  }
  auto r = harness.run(s.text());
  ASSERT_EQ(r.status, 0) << r.lines.back();
  // Only this reading is checked against a computed value. The checks that follow compare the two
  // passes, so what the purchases built is the standard for the relaunch.
  EXPECT_EQ(f(fields(r, look[0][0])["maxHeat"]), ceilings(bought).cpu);
  for (std::size_t n : {0u, 1u, 2u}) EXPECT_EQ(fields(r, look[1][n])["maxHeat"], fields(r, look[0][n])["maxHeat"]);
  for (const char* field : {"leftOwned", "topOwned", "rightOwned", "leftInstalled", "topInstalled", "rightInstalled"}) {
    EXPECT_EQ(fields(r, look[1][3])[field], fields(r, look[0][3])[field]) << field;
  }
  EXPECT_EQ(fields(r, look[1][4])["coolerInstalled"], 46);
  EXPECT_EQ(fields(r, look[0][4])["coolerInstalled"], 46);
  EXPECT_EQ(fields(r, look[1][5])["bought"], fields(r, look[0][5])["bought"]);
  kList.expect(r, rows[0], bought);
  kList.expect(r, rows[1], bought);
}

// The card heat sources are optional wiring: without them purchases and activation cool the
// processor alone.
TEST(CoolingShop, WithoutCardHeatWiredOnlyTheProcessorIsCooled) {
  ScriptHarness harness;
  const auto content = harness.dir() / "content";
  // Works on a copy inside the harness directory, since the wiring is about to be edited and the
  // shared content must stay as it is for the other tests.
  std::filesystem::copy(COINRIG_TEST_CONTENT_DIR, content, std::filesystem::copy_options::recursive);
  const auto listFile = content / "screens" / "main" / "shops" / "cooling.json";
  json list = json::parse(std::ifstream(listFile));
  json& wiring = list["children"][0]["components"][0]["fields"];
  wiring.erase("gpuHeat");
  wiring.erase("gpu2Heat");
  // The unnamed stream closes at the end of this statement, so the edited file is complete before
  // the script launches.
  std::ofstream(listFile) << list.dump();
  // Covers both paths in one run: rows 4 and 37 are applied at activation, and row 41 is bought by
  // a tap.
  writeRecord(harness, record({4, 37}));
  writeBalance(harness, 1e20);
  ScriptOptions options;
  options.contentDir = content;
  auto r = harness.run("launch main\ntap shop_cooling\ntap cooling_41\ninspect CPUHeat\ninspect GPUHeat\ninspect GPU2Heat\n",
                       options);
  ASSERT_EQ(r.status, 0) << r.lines.back();
  // Row 37 takes 3 degrees and row 41 another 3, while row 4 cools only cards, so 94 remains. With
  // the cards wired they would have lost 2 + 3 + 3 degrees; here they stay at 100.
  EXPECT_EQ(f(fields(r, "CPUHeat")["maxHeat"]), 100 - 3 - 3);
  EXPECT_EQ(fields(r, "GPUHeat")["maxHeat"], 100);
  EXPECT_EQ(fields(r, "GPU2Heat")["maxHeat"], 100);
}

}  // namespace
}  // namespace coinrig::app
