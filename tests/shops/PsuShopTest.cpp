// The power-supply shop played through `coinrig script`: its catalogue and rows, purchases,
// row removal, and what its record brings back at activation.

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "OneTimeRows.h"
#include "Catalogue.h"
#include "RecordScript.h"
#include "numbers/NumberPattern.h"

namespace coinrig::app {
namespace {

using nlohmann::json;
using persistence::PSUShopData;

// Checks the shop's one-time purchases by running whole scripts and comparing the JSON they print.
// A test fills the harness directory with a balance or a saved record, then builds its script with
// s.run and s.print, where a print hands back a handle for one output. Nothing is played until
// harness.run(s.text()), so handles are looked up in the result only after that call. Expected
// prices, timers and offline shares mostly come from the shared catalogue, and kList checks the
// rows against the set of removed entries. The directory outlives a run, so a test can launch
// again and read what was saved.
float f(const json& value) { return value.get<float>(); }


// Entries run from 0 to 16, so the last row is psu_16. The live flag array is expected to have
// this length whatever the record's length is.
constexpr int kSupplies = 17;
const OneTimeRows kList{"psu_shop_content", "psu_", kSupplies};

const Catalogue kCatalogue("psu");
float price(int i) { return kCatalogue.price(static_cast<std::size_t>(i)); }
float timer(int i) { return kCatalogue.number(static_cast<std::size_t>(i), "timer"); }
float offlineShare(int i) { return kCatalogue.number(static_cast<std::size_t>(i), "offline"); }

// Every index in the set must be below size, because the flags are written without a bounds check.
// A size other than 17 imitates a record from a shorter or longer catalogue, and size 0 gives an
// array that is present but empty, which differs from a record with no array.
PSUShopData record(std::initializer_list<int> set, std::size_t size = kSupplies) {
  PSUShopData data;
  data.bought = persistence::BoolArray(size, false);
  for (int i : set) (*data.bought)[static_cast<std::size_t>(i)] = true;
  return data;
}

// Dividing the authored content height by 17 gives the height of one row. The result is compared
// exactly, in single precision.
TEST(PsuShop, ARemovedRowTakesOneRowOfTheListsHeight) {
  ScriptHarness harness;
  auto r = harness.run("launch main\ninspect PSUShop\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(f(fields(r, "PSUShop")["removeHeight"]), kList.authored().contentSize[1].get<float>() / kSupplies);
}

// The balance equals the price to the last digit, so the purchase must accept equality and leave
// exactly 0.
TEST(PsuShop, TheExactPriceBuysTheFirstSupplyAndTakesItsRowOut) {
  ScriptHarness harness;
  writeBalance(harness, price(0));
  Script s;
  s.run("launch main");
  // Taken before the taps, so the offline share after the purchase can be compared with the
  // untouched one.
  const Printed before = s.print("inspect Score");
  s.run("tap shop_psu");
  s.run("tap psu_0");
  const Printed shop = s.print("inspect PSUShop");
  const Printed time = s.print("inspect PSUTime");
  const Printed score = s.print("inspect Score");
  const Printed installed = s.print("inspect Installed");
  const Printed sound = s.print("element psu_shop");
  const auto rows = kList.print(s, {0});
  const Printed files = s.print("files");
  auto r = harness.run(s.text());
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, score)["score"], 0.0);
  // "100 Watts" adds nothing offline: it only starts the countdown, with its label.
  EXPECT_EQ(fields(r, score)["offlinePercent"], fields(r, before)["offlinePercent"]);
  EXPECT_EQ(fields(r, time)["psuOwned"], true);
  EXPECT_EQ(fields(r, time)["psuTime"]["shown"], true);
  // The script never advances time, so the count still stands at the full period of 30.
  EXPECT_EQ(fields(r, time)["psuTimer"], 30);
  EXPECT_EQ(fields(r, time)["startTime"], 30);
  EXPECT_EQ(fields(r, installed)["psuInstalled"], 1);
  EXPECT_EQ(fields(r, shop)["bought"][0], true);
  EXPECT_TRUE(fields(r, shop)["psuShopButtons"][0].is_null());
  EXPECT_EQ(r[sound]["sound"]["plays"], 1);
  kList.expect(r, rows, {0});
  // The sixteen-flag test expects the same 160 after its save, since both files then hold
  // seventeen flags.
  EXPECT_EQ(r[files]["files"]["psuShop.data"], 160);
  EXPECT_EQ(f(fields(r, shop)["prices"][0]), price(0));  // prices never change

  // The record holds the purchase for the next launch.
  auto again = harness.run("launch main\ninspect PSUShop\n");
  ASSERT_EQ(again.status, 0);
  EXPECT_EQ(fields(again, "PSUShop")["data"]["bought"], json(fields(r, shop)["bought"]));
}

TEST(PsuShop, OneCoinShortDoesNothing) {
  ScriptHarness harness;
  // A literal, not derived from the catalogue: it has to stay below the first entry's price, or
  // the tap would buy.
  writeBalance(harness, 389.99);
  Script s;
  s.run("launch main");
  s.run("tap shop_psu");
  s.run("tap psu_0");
  const Printed time = s.print("inspect PSUTime");
  const Printed score = s.print("inspect Score");
  const Printed sound = s.print("element psu_shop");
  const auto rows = kList.print(s, {});
  auto r = harness.run(s.text());
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, score)["score"], 389.99);
  EXPECT_EQ(fields(r, time)["psuOwned"], false);
  EXPECT_EQ(r[sound]["sound"]["plays"], 0);
  kList.expect(r, rows, {});
  // The harness starts without these files, so their absence shows that a refused tap saves
  // nothing.
  EXPECT_FALSE(std::filesystem::exists(harness.dir() / "psuShop.data"));
  EXPECT_FALSE(std::filesystem::exists(harness.dir() / "installed.data"));
}

// Purchases one after another: each lowers the period and the current count by its timer,
// adds its offline share, becomes the installed supply (the last one bought, not the best),
// and takes its row out while the rows after it move up past every row removed so far.
TEST(PsuShop, EachPurchaseShortensThePeriodAddsItsShareAndIsInstalled) {
  ScriptHarness harness;
  const double balance = 1e10;
  writeBalance(harness, balance);
  // Entry 0 comes fourth, so three purchases shorten the period while the countdown is still off.
  // The order also goes up and down the list, which tells the last supply bought from the highest
  // one.
  const std::vector<int> order = {6, 16, 1, 0, 13};
  Script s;
  s.run("launch main");
  const Printed start = s.print("inspect Score");
  s.run("tap shop_psu");
  // The outputs of one purchase. They are only handles until the script has run, so the checks
  // need a second loop over the same order.
  struct Step {
    Printed time, score, installed, sound;
    OneTimeRows::Listed rows;
  };
  std::vector<Step> steps;
  std::set<int> removed;
  for (int i : order) {
    s.run("tap psu_" + std::to_string(i));
    removed.insert(i);
    Step step{};
    step.time = s.print("inspect PSUTime");
    step.score = s.print("inspect Score");
    step.installed = s.print("inspect Installed");
    step.sound = s.print("element psu_shop");
    // The set has to include the entry just bought, since the rows are printed for the list as it
    // stands after that tap.
    step.rows = kList.print(s, removed);
    steps.push_back(step);
  }
  auto r = harness.run(s.text());
  ASSERT_EQ(r.status, 0) << r.lines.back();

  float offline = f(fields(r, start)["offlinePercent"]);
  EXPECT_EQ(offline, 0.1f);
  float period = 30;
  double left = balance;
  bool owned = false;
  removed.clear();
  for (std::size_t n = 0; n < order.size(); ++n) {
    const int i = order[n];
    SCOPED_TRACE(kCatalogue.name(static_cast<std::size_t>(i)));
    const Step& step = steps[n];
    // The expected sums repeat the purchases in the same order and number types, because the
    // checks are exact and floating-point sums can change in the last bit when the order changes.
    left -= static_cast<double>(price(i));
    offline += offlineShare(i);
    // The first supply switches the countdown on and leaves the period alone; the others shorten
    // the period.
    if (i == 0) owned = true;
    else period -= timer(i);
    removed.insert(i);
    EXPECT_EQ(fields(r, step.score)["score"], left);
    EXPECT_EQ(f(fields(r, step.score)["offlinePercent"]), offline);
    EXPECT_EQ(f(fields(r, step.time)["startTime"]), period);
    EXPECT_EQ(f(fields(r, step.time)["psuTimer"]), period);
    EXPECT_EQ(fields(r, step.time)["psuOwned"], owned);
    EXPECT_EQ(fields(r, step.time)["psuTime"]["shown"], owned);
    // The installed number is the entry plus one. The order 6, 16, 1, 0, 13 therefore gives 7, 17,
    // 2, 1, 14.
    EXPECT_EQ(fields(r, step.installed)["psuInstalled"], i + 1);
    EXPECT_EQ(r[step.sound]["sound"]["plays"], n + 1);
    kList.expect(r, step.rows, removed);
  }
  // "400 Watts" alone takes the share from 0.1 to 0.15.
  EXPECT_NEAR(f(fields(r, steps[0].score)["offlinePercent"]), 0.15, 1e-7);
}

// A saved record with the purchases expected after launch. The two differ when the record has
// flags past the end of the catalogue.
struct RecordCase {
  const char* what;
  PSUShopData record;
  std::set<int> bought;  // the entries the shop holds as bought afterwards
};

TEST(PsuShop, ActivationReappliesTheRecordAndTakesTheBoughtRowsOut) {
  PSUShopData absent;
  absent.bought = std::nullopt;
  std::set<int> all;
  for (int i = 0; i < kSupplies; ++i) all.insert(i);
  // Flags beyond entry 16 are dropped: a record of 20 flags with 0, 5, 16, 17 and 19 set gives
  // back 0, 5 and 16. An empty array and a missing one both mean that nothing is bought.
  const std::vector<RecordCase> cases = {
      {"the first and the third supply", record({0, 2}), {0, 2}},
      {"later supplies without the first", record({3, 9, 16}), {3, 9, 16}},
      {"every supply", record({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), all},
      {"a record longer than the catalogue", record({0, 5, 16, 17, 19}, 20), {0, 5, 16}},
      {"an empty flag array", record({}, 0), {}},
      {"a record without its flag array", absent, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new harness for each case keeps one case's saved files out of the next.
    ScriptHarness harness;
    writeRecord(harness, c.record);
    Script s;
    s.run("launch main");
    const Printed shop = s.print("inspect PSUShop");
    const Printed time = s.print("inspect PSUTime");
    const Printed score = s.print("inspect Score");
    const auto rows = kList.print(s, c.bought);
    auto r = harness.run(s.text());
    ASSERT_EQ(r.status, 0) << r.lines.back();
    float offline = 0.1f;
    float period = 30;
    // The set is walked in ascending order, so the shares are added in catalogue order, which the
    // exact float comparison below depends on.
    for (int i : c.bought) {
      offline += offlineShare(i);
      period -= timer(i);
    }
    // The length must be 17 for records of 0, 17 or 20 flags alike, and an assertion here stops
    // the case before the loop indexes the array.
    ASSERT_EQ(fields(r, shop)["bought"].size(), static_cast<std::size_t>(kSupplies));
    for (int i = 0; i < kSupplies; ++i) {
      EXPECT_EQ(fields(r, shop)["bought"][static_cast<std::size_t>(i)], c.bought.contains(i)) << i;
    }
    EXPECT_EQ(f(fields(r, score)["offlinePercent"]), offline);
    EXPECT_EQ(f(fields(r, time)["startTime"]), period);
    EXPECT_EQ(f(fields(r, time)["psuTimer"]), period);
    EXPECT_EQ(fields(r, time)["psuOwned"], c.bought.contains(0));
    EXPECT_EQ(fields(r, time)["psuTime"]["shown"], c.bought.contains(0));
    kList.expect(r, rows, c.bought);
  }
}

TEST(PsuShop, ASixteenFlagRecordFillsTheFirstPlacesAndLeavesTheLastSupplyForSale) {
  ScriptHarness harness;
  // Sixteen flags, all set, cover entries 0 to 15. The missing seventeenth has to count as not
  // bought.
  writeRecord(harness, record({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 16));
  writeBalance(harness, 1310000000);
  std::set<int> first16;
  for (int i = 0; i < 16; ++i) first16.insert(i);
  Script s;
  s.run("launch main");
  // Printed before the tap, while the loaded record still has its own sixteen flags and the live
  // array already has seventeen.
  const Printed shop = s.print("inspect PSUShop");
  const Printed time = s.print("inspect PSUTime");
  const auto rows = kList.print(s, first16);
  s.run("tap shop_psu");
  s.run("tap psu_16");
  const Printed after = s.print("inspect PSUTime");
  const Printed files = s.print("files");
  auto r = harness.run(s.text());
  ASSERT_EQ(r.status, 0) << r.lines.back();
  ASSERT_EQ(fields(r, shop)["bought"].size(), static_cast<std::size_t>(kSupplies));
  EXPECT_EQ(fields(r, shop)["bought"][15], true);
  EXPECT_EQ(fields(r, shop)["bought"][16], false);
  EXPECT_EQ(fields(r, shop)["data"]["bought"].size(), 16u);
  // The first sixteen supplies take 27 off the period of 30. The last one takes the remaining 3,
  // so the later check expects 0.
  EXPECT_EQ(fields(r, time)["startTime"], 3);
  kList.expect(r, rows, first16);  // "2500 Watts" now heads the list
  EXPECT_EQ(fields(r, after)["startTime"], 0);
  // The next save writes the whole catalogue.
  EXPECT_EQ(r[files]["files"]["psuShop.data"], 160);
  auto again = harness.run("launch main\ninspect PSUShop\n");
  EXPECT_EQ(fields(again, "PSUShop")["data"]["bought"].size(), static_cast<std::size_t>(kSupplies));
  EXPECT_EQ(fields(again, "PSUShop")["data"]["bought"][16], true);
}

// A file from the shorter catalogue, as players' devices hold it: entries 0 and 15 bought.
TEST(PsuShop, AnOldSixteenEntryFileFromADeviceLoadsIntoTheFirstPlaces) {
  ScriptHarness harness;
  // Without the copied file the launch would start from an empty shop, so a failed copy ends the
  // test here.
  ASSERT_TRUE(std::filesystem::copy_file(fixture("PSUShopData_len16.data"), harness.dir() / "psuShop.data"));
  Script s;
  s.run("launch main");
  const Printed shop = s.print("inspect PSUShop");
  const Printed time = s.print("inspect PSUTime");
  const Printed score = s.print("inspect Score");
  const auto rows = kList.print(s, {0, 15});
  auto r = harness.run(s.text());
  ASSERT_EQ(r.status, 0) << r.lines.back();
  ASSERT_EQ(fields(r, shop)["data"]["bought"].size(), 16u);
  for (int i = 0; i < kSupplies; ++i) {
    EXPECT_EQ(fields(r, shop)["bought"][static_cast<std::size_t>(i)], i == 0 || i == 15) << i;
  }
  EXPECT_EQ(fields(r, time)["psuOwned"], true);
  // Entries 0 and 15 together take 3 off the period of 30.
  EXPECT_EQ(fields(r, time)["startTime"], 27);
  EXPECT_EQ(f(fields(r, score)["offlinePercent"]), 0.1f + 0.1f);
  kList.expect(r, rows, {0, 15});
}

// What the shop rebuilds at every launch equals what the purchases had built.
TEST(PsuShop, ARestartRestoresTheOfflineShareThePeriodTheRowsAndTheInstalledSupply) {
  ScriptHarness harness;
  writeBalance(harness, 1e10);
  const std::set<int> bought = {3, 0, 9, 12};
  Script s;
  s.run("launch main");
  s.run("tap shop_psu");
  // Entry 9 is bought after 12, so the installed number must be 10 both before and after the
  // restart. Replaying the flags in catalogue order would end at 12 and give 13.
  for (int i : {3, 0, 12, 9}) s.run("tap psu_" + std::to_string(i));
  const Printed time = s.print("inspect PSUTime");
  const Printed score = s.print("inspect Score");
  const Printed installed = s.print("inspect Installed");
  const Printed shop = s.print("inspect PSUShop");
  const auto rows = kList.print(s, bought);
  // Both launches belong to one script, so the same inspect commands appear twice and each handle
  // has to name its own occurrence.
  s.run("quit");
  s.run("launch main");
  const Printed time2 = s.print("inspect PSUTime");
  const Printed score2 = s.print("inspect Score");
  const Printed installed2 = s.print("inspect Installed");
  const Printed shop2 = s.print("inspect PSUShop");
  const auto rows2 = kList.print(s, bought);
  auto r = harness.run(s.text());
  ASSERT_EQ(r.status, 0) << r.lines.back();
  for (const char* field : {"startTime", "psuTimer", "psuOwned"}) {
    EXPECT_EQ(fields(r, time2)[field], fields(r, time)[field]) << field;
  }
  EXPECT_EQ(fields(r, time2)["psuTime"]["shown"], true);
  EXPECT_EQ(fields(r, score2)["offlinePercent"], fields(r, score)["offlinePercent"]);
  EXPECT_EQ(fields(r, installed2)["psuInstalled"], 10);
  EXPECT_EQ(fields(r, installed)["psuInstalled"], 10);
  EXPECT_EQ(fields(r, shop2)["bought"], fields(r, shop)["bought"]);
  for (std::size_t k = 0; k < static_cast<std::size_t>(kSupplies); ++k) {
    // A button entry is null exactly where the supply was bought; the others must still have their
    // button after the relaunch.
    EXPECT_EQ(fields(r, shop2)["psuShopButtons"][k].is_null(), bought.contains(static_cast<int>(k))) << k;
  }
  kList.expect(r, rows, bought);
  kList.expect(r, rows2, bought);
}

}  // namespace
}  // namespace coinrig::app
