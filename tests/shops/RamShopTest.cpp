// The four memory shops, played through `coinrig script` on the real screen data: their
// catalogues, purchases, the unlock entries that chain the memory slots, and restarts.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "RecordScript.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

// Checks the four memory shops and the slots they feed by running scripts and reading the printed
// components, list elements and saved records. The table kShops gives the names that differ
// between shops, so one test body can serve several of them. Buying an ordinary module adds to its
// shop's rate and can raise its slot's index, while an unlock entry opens the next slot and takes
// its own row out of the list. Several tests run a harness more than once, and each run continues
// from the records the previous one saved.
float f(const json& value) { return value.get<float>(); }

// Slot k's index and flag as the slot record on disk holds them.
std::int32_t snapshotIndex(const persistence::RamSlotData& d, int k) {
  // Indexed by k - 1, so k must be 1 to 4. A field missing from the record reads as -1, which
  // keeps it apart from the 0 of an empty slot.
  const std::optional<std::int32_t> all[] = {d.slotOneInstalled, d.slotTwoInstalled, d.slotThreeInstalled,
                                             d.slotFourInstalled};
  return all[k - 1].value_or(-1);
}
// A missing flag reads as false, so a record without the field counts as a locked slot.
bool snapshotFlag(const persistence::RamSlotData& d, int k) {
  const std::optional<bool> all[] = {d.slotOne, d.slotTwo, d.slotThree, d.slotFour};
  return all[k - 1].value_or(false);
}



// Shop k (1 to 4): its component, its rate in the ledger, its slot's fields, its unlock entry.
struct Shop {
  int k;
  const char* type;
  const char* rate;
  const char* installed;    // RamSlots' index of the shop's own slot
  const char* nextSlot;     // RamSlots' flag of the slot the unlock opens; null in the last shop
  int unlock;               // -1 in the last shop
  const char* unlockName;
};
// The order matters: tests reach shop k as kShops[k - 1], and the unlock test walks the first
// three as a chain.
const Shop kShops[4] = {
    {1, "RAMShopOne", "ramOneMining", "slotOneInstalled", "slotTwo", 24, "UNLOCK SLOT 2"},
    {2, "RAMShopTwo", "ramTwoMining", "slotTwoInstalled", "slotThree", 39, "UNLOCK SLOT 3"},
    {3, "RAMShopThree", "ramThreeMining", "slotThreeInstalled", "slotFour", 49, "UNLOCK SLOT 4"},
    {4, "RAMShopFour", "ramFourMining", "slotFourInstalled", nullptr, -1, nullptr},
};

// Shops count from 1 and entries from 0, so row(1, 24) is "ram1_24".
std::string row(int k, int i) { return "ram" + std::to_string(k) + "_" + std::to_string(i); }
// The starting price doubles with each entry: 50, 100, 200, and 6400 at entry 7. Scaling by a
// power of two adds no rounding error, so the tests can compare balances exactly.
double price(int i) { return 50.0 * std::ldexp(1.0, i); }

// Shows shop k's page of the memory list, once the page switch has settled.
std::string openPage(int k) { return "tap shop_ram\nadvance 0.6\ntap ram_page_" + std::to_string(k) + "\n"; }

// Shop k, the slots, the ledger, the list content and its 50 rows: 54 output lines.
std::string look(int k) {
  std::string s = "inspect " + std::string(kShops[k - 1].type) + "\ninspect RamSlots\ninspect Score\n"
                  "element ram_shop_content_" + std::to_string(k) + "\n";
  for (int i = 0; i < 50; ++i) s += "element " + row(k, i) + "\n";
  return s;
}

// The balance is the exact sum of the starting prices, so every tap in a case has to succeed and
// the total charge can be checked to the last digit.
TEST(RamShop, APurchaseChargesAddsItsRateAndRaisesOnlyItsOwnSlot) {
  struct Case {
    int k;
    std::vector<int> taps;   // entries, in order
    int installed;           // the shop's slot afterwards
    float rate;              // added to the shop's rate
  };
  // The installed index is the best entry bought plus one, so entries 5 and then 2 leave 6, while
  // both rates are added.
  const Case cases[] = {
      {1, {0}, 1, 0.1f},
      {1, {5, 2}, 6, 0.7f + 0.3f},  // a lower module later leaves the better one installed
      {2, {25}, 26, 5.9f},
      {3, {48}, 49, 15.0f},
      {4, {49}, 50, 16.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(row(c.k, c.taps[0]));
    const Shop& s = kShops[c.k - 1];
    ScriptHarness harness;
    double cost = 0;
    for (int i : c.taps) cost += price(i);
    writeBalance(harness, cost);
    // Score and RamSlots are printed here and again after the taps, so occurrence 0 is the state
    // before and 1 the state after.
    std::string script = "launch main\n" + openPage(c.k) + "inspect Score\ninspect RamSlots\n";
    for (int i : c.taps) script += "tap " + row(c.k, i) + "\n";
    script += "inspect Score\ninspect RamSlots\ninspect " + std::string(s.type) + "\nelement " +
              row(c.k, c.taps[0]) + "\nelement ram_shop\n";
    auto r = harness.run(script);
    ASSERT_EQ(r.status, 0) << r.lines.back();
    const json& before = fields(r, "Score");
    const json& after = fields(r, "Score", 1);
    EXPECT_EQ(before["score"].get<double>() - after["score"].get<double>(), cost);
    EXPECT_EQ(f(after[s.rate]), f(before[s.rate]) + c.rate);
    for (const Shop& other : kShops) {
      // Compares addresses, which works because s is a reference into kShops and not a copy.
      if (&other != &s) {
        EXPECT_EQ(f(after[other.rate]), f(before[other.rate])) << other.rate;
      }
    }
    EXPECT_EQ(fields(r, "RamSlots", 1)[s.installed], c.installed);
    for (const Shop& other : kShops) {
      if (&other != &s) {
        EXPECT_EQ(fields(r, "RamSlots", 1)[other.installed], 0) << other.installed;
      }
    }
    const auto first = static_cast<std::size_t>(c.taps[0]);
    EXPECT_EQ(fields(r, s.type)["owned"][first], 1);
    // One purchase multiplies the price by 1.11, computed in single precision as the shop's own
    // prices are.
    EXPECT_EQ(f(fields(r, s.type)["prices"][first]), static_cast<float>(price(c.taps[0])) * 1.11f);
    // In a row element, child 1 is the price label and child 2 the number owned.
    EXPECT_EQ(r.out("element " + row(c.k, c.taps[0]))["children"][2]["text"], "1");
    EXPECT_EQ(r.out("element ram_shop")["sound"]["plays"], static_cast<int>(c.taps.size()));
    auto slots = readRecord<persistence::RamSlotData>(harness);
    ASSERT_TRUE(slots);
    EXPECT_EQ(snapshotIndex(*slots, c.k), c.installed);
  }
}

TEST(RamShop, TheFirstModuleCostsFiftyAndShowsItsNewPrice) {
  ScriptHarness harness;
  writeBalance(harness, 50);
  auto r = harness.run("launch main\ntap shop_ram\ntap ram1_0\ninspect Score\nelement ram1_0\ninspect RAMShopOne\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, "Score")["score"], 0.0);
  EXPECT_EQ(f(fields(r, "RAMShopOne")["prices"][0]), 55.5f);
  // The label rounds the new price of 55.5 to 56, while the stored price keeps its fraction.
  EXPECT_EQ(r.out("element ram1_0")["children"][1]["text"], "56");
  EXPECT_EQ(r.out("element ram1_0")["children"][2]["text"], "1");
}

TEST(RamShop, AnUnaffordableModuleChangesNothing) {
  ScriptHarness harness;
  writeBalance(harness, 49.99);
  auto r = harness.run("launch main\ntap shop_ram\ntap ram1_0\ninspect Score\ninspect RamSlots\nelement ram_shop\n"
                       "element ram1_0\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, "Score")["score"], 49.99);
  EXPECT_EQ(f(fields(r, "Score")["ramOneMining"]), 0.0f);
  EXPECT_EQ(fields(r, "RamSlots")["slotOneInstalled"], 0);
  EXPECT_EQ(r.out("element ram_shop")["sound"]["plays"], 0);
  EXPECT_EQ(r.out("element ram1_0")["children"][1]["text"], "50");
  // A refused tap must write neither the shop's record nor the slots'.
  EXPECT_FALSE(std::filesystem::exists(harness.dir() / "ramShopOne.data"));
  EXPECT_FALSE(std::filesystem::exists(harness.dir() / "ramSlots.data"));
}

TEST(RamShop, PriceLabelsFollowTheRule) {
  struct Case {
    const char* shopFormat;
    int k;
    int entry;
    const char* label;
  };
  // The labels show the price after one purchase: 6400 * 1.11 = 7104 and 12800 * 1.11 = 14208.
  // With the exponent format 7104 still prints in full, and with the plain format entry 49 still
  // prints with an exponent.
  const Case cases[] = {
      {"0.000E0", 1, 7, "7104"},
      {"0.000E0", 2, 8, "1.421E4"},
      {"0", 2, 8, "14208"},
      {"0", 4, 49, "3.124E16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(row(c.k, c.entry));
    ScriptHarness harness;
    // Has to cover the dearest case, entry 49 at about 2.8E16.
    writeBalance(harness, 1e17);
    // The format switch re-applies the stored format at launch: the two keys agree.
    const int format = std::string(c.shopFormat) == "0" ? 0 : 1;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the launch reads it.
    std::ofstream(harness.dir() / "prefs.json") << json{{"format", format}, {"shopFormat", c.shopFormat}}.dump();
    auto r = harness.run("launch main\n" + openPage(c.k) + "tap " + row(c.k, c.entry) + "\nelement " +
                         row(c.k, c.entry) + "\n");
    ASSERT_EQ(r.status, 0) << r.lines.back();
    EXPECT_EQ(r.out("element " + row(c.k, c.entry))["children"][1]["text"], c.label);
  }
}

// Row u of shop k gone from the list in the look(k) of `r`: rows before it where the look(k)
// of the fresh layout has them, each row after it one place up, the content one row shorter.
void expectRowRemoved(const ScriptHarness::Result& r, int k, const ScriptHarness::Result& layout, int u) {
  const json& content = r.out("element ram_shop_content_" + std::to_string(k));
  // Fifty rows of 110 make 5500, and one row fewer leaves 5390.
  EXPECT_EQ(content["size"][1], 5500 - 110);
  EXPECT_EQ(content["children"].size(), 49u);
  EXPECT_TRUE(fields(r, kShops[k - 1].type)["ramShopButtons"][static_cast<std::size_t>(u)].is_null());
  for (int i = 0; i < 50; ++i) {
    if (i == u) continue;
    SCOPED_TRACE(i);
    const json& now = r.out("element " + row(k, i))["localPosition"];
    // With u = 24, row 23 must sit where it was and row 25 must sit where row 24 was in the fresh
    // layout.
    EXPECT_EQ(now, layout.out("element " + row(k, i < u ? i : i - 1))["localPosition"]);
  }
}

TEST(RamShop, EachUnlockOpensTheNextSlotAndStaysBoughtAcrossRestarts) {
  // A separate harness with no purchases supplies the untouched row positions that the later lists
  // are compared with.
  ScriptHarness fresh;
  std::string freshScript = "launch main\n";
  for (int k = 1; k <= 3; ++k) freshScript += look(k);
  auto layout = fresh.run(freshScript);
  ASSERT_EQ(layout.status, 0) << layout.lines.back();

  ScriptHarness harness;
  // This balance pays for the whole chain, because later runs go on from the same directory.
  writeBalance(harness, 1e18);
  // Slot one holds a later module than the unlock entry's number before the unlock.
  auto bought = harness.run("launch main\n" + openPage(1) + "tap ram1_30\ninspect Score\ntap ram1_24\n" + look(1));
  ASSERT_EQ(bought.status, 0) << bought.lines.back();
  for (int step = 0; step < 3; ++step) {
    const Shop& s = kShops[step];
    SCOPED_TRACE(s.unlockName);
    // Shop one's unlock was bought in the run above. The later shops each launch again, relying on
    // the records of the steps before.
    if (step > 0) {
      bought = harness.run("launch main\n" + openPage(s.k) + "inspect Score\ntap " + row(s.k, s.unlock) + "\n" + look(s.k));
      ASSERT_EQ(bought.status, 0) << bought.lines.back();
    }
    // These references point into bought, so they have to be taken after the assignment above
    // replaces it. Occurrence 0 of Score was printed just before the unlock tap.
    const json& rateBefore = fields(bought, "Score")[s.rate];
    const json& slots = fields(bought, "RamSlots");
    EXPECT_EQ(f(fields(bought, "Score", 1)[s.rate]), f(rateBefore));
    // An unlock stores its own entry number without adding one and replaces a higher index: slot
    // one goes from entry 30's module to 24.
    EXPECT_EQ(slots[s.installed], s.unlock);
    EXPECT_EQ(slots[s.nextSlot], true);
    EXPECT_EQ(fields(bought, s.type)["owned"][static_cast<std::size_t>(s.unlock)], 1);
    {
      SCOPED_TRACE("after the purchase");
      expectRowRemoved(bought, s.k, layout, s.unlock);
    }
    // The slot record was written before the flag was set: on disk the next slot is still locked.
    auto record = readRecord<persistence::RamSlotData>(harness);
    ASSERT_TRUE(record);
    EXPECT_EQ(snapshotIndex(*record, s.k), s.unlock);
    EXPECT_EQ(snapshotFlag(*record, s.k + 1), false);

    // Quit and launch: the shop sets the flag again after the slots restored theirs.
    auto restarted = harness.run(std::string("launch main\n") + look(s.k) + "advance 0.6\nelement ram_slot_" +
                                 std::to_string(s.k + 1) + "\nelement ram_slot_" + std::to_string(s.k + 1) +
                                 "_button\nquit\n");
    ASSERT_EQ(restarted.status, 0) << restarted.lines.back();
    SCOPED_TRACE("after a restart");
    // Slots opened in earlier steps must also come back, not just the one this step bought.
    for (int earlier = 0; earlier <= step; ++earlier) {
      EXPECT_EQ(fields(restarted, "RamSlots")[kShops[earlier].nextSlot], true) << kShops[earlier].nextSlot;
    }
    EXPECT_EQ(fields(restarted, "RamSlots")[s.installed], s.unlock);
    expectRowRemoved(restarted, s.k, layout, s.unlock);
    const std::string next = "element ram_slot_" + std::to_string(s.k + 1);
    EXPECT_EQ(restarted.out(next)["shown"], true);
    EXPECT_EQ(restarted.out(next + "_button")["shown"], true);
  }
}

TEST(RamShop, TheOrderOfActivationIsWhatKeepsAnUnlockedSlotOpen) {
  // The same unlock with the shops activated before the slots: the slots' restore would then
  // overwrite the flag the shop sets, which is why the screen data activates the slots first.
  ScriptHarness harness;
  // The screen data is edited in a copy inside the harness directory, so the content shared with
  // other tests keeps its order.
  const auto content = harness.dir() / "content";
  std::filesystem::copy(COINRIG_TEST_CONTENT_DIR, content, std::filesystem::copy_options::recursive);
  const auto mainFile = content / "screens" / "main.json";
  json screen = json::parse(std::ifstream(mainFile));
  // The comparison at the end depends on the default order starting with the slots, so that is
  // confirmed before the order is replaced.
  ASSERT_EQ(screen["activationOrder"].front(), "RamSlots");
  screen["activationOrder"] = {"RAMShopOne", "RamSlots", "GPUSlots"};
  std::ofstream(mainFile) << screen.dump();
  ScriptOptions reordered;
  reordered.contentDir = content;
  writeBalance(harness, 1e10);
  // The relaunch is what matters here: the purchase sets the flag in memory, and the second
  // activation decides whether it survives.
  auto r = harness.run("launch main\ntap shop_ram\ntap ram1_24\nquit\nlaunch main\ninspect RamSlots\n", reordered);
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, "RamSlots")["slotTwo"], false);
  // The same saved files under the default content now open the slot, so the activation order
  // alone accounts for the difference.
  auto shipped = harness.run("launch main\ninspect RamSlots\n");
  ASSERT_EQ(shipped.status, 0) << shipped.lines.back();
  EXPECT_EQ(fields(shipped, "RamSlots")["slotTwo"], true);
}

TEST(RamShop, TheLastShopNeverRemovesARow) {
  ScriptHarness harness;
  persistence::RAMShopFourData all;
  all.bought = persistence::BoolArray(50, true);
  // Each entry starts with one unit, so the tap on entry 49 must bring its count to 2.
  all.owned = persistence::Int32Array(50, 1);
  writeRecord(harness, all);
  writeBalance(harness, 1e18);
  auto r = harness.run("launch main\n" + openPage(4) + "tap ram4_49\n" + look(4));
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(r.out("element ram_shop_content_4")["size"][1], 5500);
  EXPECT_EQ(r.out("element ram_shop_content_4")["children"].size(), 50u);
  EXPECT_EQ(fields(r, "RAMShopFour")["owned"][49], 2);
  EXPECT_EQ(r.out("element ram4_49")["children"][2]["text"], "2");
  EXPECT_EQ(fields(r, "RamSlots")["slotFourInstalled"], 50);
}

// A saved shop record and what launching with it must give.
struct RecordCase {
  const char* what;
  int k;
  std::vector<std::pair<int, int>> entries;  // entry, units (0: bought without a count)
  // False leaves the count array out of the record altogether, and the units in entries are then
  // ignored.
  bool counts;
  // Length of the saved arrays, which may differ from the catalogue's 50. The entries must lie
  // below it, because they are written without a bounds check.
  std::size_t size;
  float rate;
  bool nextSlot;
};

// The four record types share the fields bought and owned, so one template can fill any of them.
template <class R>
R ramRecord(const RecordCase& c) {
  R d;
  d.bought = persistence::BoolArray(c.size, false);
  if (c.counts) d.owned = persistence::Int32Array(c.size, 0);
  for (auto [i, n] : c.entries) {
    (*d.bought)[static_cast<std::size_t>(i)] = true;
    if (c.counts) (*d.owned)[static_cast<std::size_t>(i)] = n;
  }
  return d;
}

void writeRam(const ScriptHarness& harness, const RecordCase& c) {
  switch (c.k) {
    case 1: writeRecord(harness, ramRecord<persistence::RAMShopOneData>(c)); break;
    case 2: writeRecord(harness, ramRecord<persistence::RAMShopTwoData>(c)); break;
    case 3: writeRecord(harness, ramRecord<persistence::RAMShopThreeData>(c)); break;
    // Shop four falls here, as would any number other than 1, 2 or 3.
    default: writeRecord(harness, ramRecord<persistence::RAMShopFourData>(c)); break;
  }
}

TEST(RamShop, ActivationReappliesTheRecordOfEachShop) {
  // The expected rates give three rules. An unlock entry adds nothing, so entry 39 alone leaves 0.
  // Units multiply, so entry 49 of shop four with 2 units gives 32. An entry past the catalogue is
  // dropped, so entry 70 of an 80-flag record leaves just entry 2's 0.3.
  const std::vector<RecordCase> cases = {
      {"shop two's unlock: slot three opens, its row leaves", 2, {{39, 1}}, true, 50, 0, true},
      {"shop one's unlock with modules after it", 1, {{24, 1}, {25, 2}}, true, 50, 5.6f * 2, true},
      {"shop three's unlock is its last entry", 3, {{49, 1}, {0, 3}}, true, 50, 0.1f * 3, true},
      {"the last entry re-applied like any other", 4, {{49, 2}}, true, 50, 32, false},
      {"a record without counts: one unit each", 1, {{3, 0}, {49, 0}}, false, 50, 0.4f + 15.0f, false},
      {"a shorter record", 2, {{5, 2}}, true, 10, 0.7f * 2, false},
      {"a longer record cut to the catalogue", 3, {{2, 1}, {70, 4}}, true, 80, 0.3f, false},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Shop& s = kShops[c.k - 1];
    ScriptHarness harness;
    writeRam(harness, c);
    auto r = harness.run("launch main\n" + look(c.k));
    ASSERT_EQ(r.status, 0) << r.lines.back();
    const json& shop = fields(r, s.type);
    EXPECT_EQ(f(fields(r, "Score")[s.rate]), c.rate);
    if (s.nextSlot != nullptr) {
      EXPECT_EQ(fields(r, "RamSlots")[s.nextSlot], c.nextSlot);
    }
    EXPECT_EQ(shop["owned"].size(), 50u);
    EXPECT_EQ(r.out("element ram_shop_content_" + std::to_string(c.k))["children"].size(), c.nextSlot ? 49u : 50u);
    for (std::size_t i = 0; i < 50; ++i) {
      const int units = shop["owned"][i].get<int>();
      // The price grows with the units owned: entry 5 with 2 units costs 1600 * 1.11 * 1.11, about
      // 1971.36. The factor is widened from 1.11f so it keeps the single-precision value, and 0
      // units leave the price unchanged.
      const float grown = static_cast<float>(price(static_cast<int>(i))) *
                          static_cast<float>(std::pow(static_cast<double>(1.11f), static_cast<double>(units)));
      EXPECT_EQ(f(shop["prices"][i]), grown) << i;
      // The row of a bought unlock has left the list, so its count label is not looked up.
      if (static_cast<int>(i) != s.unlock || !c.nextSlot) {
        EXPECT_EQ(r.out("element " + row(c.k, static_cast<int>(i)))["children"][2]["text"], std::to_string(units)) << i;
      }
    }
    for (auto [i, n] : c.entries) {
      // Skips entry 70 of the long record, which has no place in the live array. A unit count of 0
      // stands for a record without counts, where one unit is expected.
      if (static_cast<std::size_t>(i) < 50) {
        EXPECT_EQ(shop["owned"][static_cast<std::size_t>(i)], n == 0 ? 1 : n);
      }
    }
  }
}

// The four names cover an entry past the end, a suffix that is no number, a negative number and a
// name with no entry at all.
TEST(RamShop, AButtonNamingNoEntryIsIgnoredWithALogLine) {
  ScriptHarness harness;
  const auto content = harness.dir() / "content";
  std::filesystem::copy(COINRIG_TEST_CONTENT_DIR, content, std::filesystem::copy_options::recursive);
  const auto listFile = content / "screens" / "main" / "shops" / "ram.json";
  json list = json::parse(std::ifstream(listFile));
  // Points at the row list inside the parsed JSON, so rows added through it end up in the file
  // written below. It stays null if ram_shop is not found, and the assertion then stops the test.
  json* rows = nullptr;
  for (json& child : list["children"])
    if (child["name"] == "ram_shop") rows = &child["children"][0]["children"];
  ASSERT_NE(rows, nullptr);
  const std::pair<const char*, const char*> extra[] = {
      {"ram1_50", "RAMShopOne"}, {"ram1_x", "RAMShopOne"}, {"ram3_-1", "RAMShopThree"}, {"ram", "RAMShopFour"}};
  for (auto [name, type] : extra) {
    rows->push_back({{"name", name}, {"tap", {{{"call", std::string(type) + ".buyItem"}, {"arg", "$self"}}}}});
  }
  std::ofstream(listFile) << list.dump();
  // More than any starting price in the catalogue, so an ignored tap cannot be explained by a lack
  // of funds.
  writeBalance(harness, 1e30);
  ScriptOptions options;
  options.contentDir = content;
  auto r = harness.run("launch main\ntap shop_ram\nlog\ntap ram1_50\ntap ram1_x\ntap ram3_-1\ntap ram\n"
                       "inspect Score\nelement ram_shop\nlog\n",
                       options);
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, "Score")["score"], 1e30);
  EXPECT_EQ(r.out("element ram_shop")["sound"]["plays"], 0);
  // Occurrence 1 is the log printed after the taps. It must hold exactly four lines, in the order
  // of the taps.
  const json& log = r.out("log", 1)["log"];
  ASSERT_EQ(log.size(), 4u) << log.dump();
  EXPECT_EQ(log[0], "RAMShopOne: button 'ram1_50' names no entry of the catalogue; tap ignored");
  EXPECT_EQ(log[1], "RAMShopOne: button 'ram1_x' names no entry of the catalogue; tap ignored");
  EXPECT_EQ(log[2], "RAMShopThree: button 'ram3_-1' names no entry of the catalogue; tap ignored");
  EXPECT_EQ(log[3], "RAMShopFour: button 'ram' names no entry of the catalogue; tap ignored");
  EXPECT_FALSE(std::filesystem::exists(harness.dir() / "ramShopOne.data"));
  EXPECT_FALSE(std::filesystem::exists(harness.dir() / "ramSlots.data"));
}

}  // namespace
}  // namespace coinrig::app
