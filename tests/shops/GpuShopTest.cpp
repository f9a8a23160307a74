// The graphics-card shop, both lines, played through `coinrig script` on the real screen data.

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>

#include "Catalogue.h"
#include "RecordScript.h"

namespace coinrig::app {
namespace {

using nlohmann::json;
using persistence::GPUShopData;

// Reads a JSON number in single precision, because rates and prices are compared as floats: a
// value printed as a double must first be narrowed before it can equal a product such as 150.0f *
// 1.11f exactly.
float f(const json& value) { return value.get<float>(); }


// The base price of entry 34, the row that opens slot two. Adding it to a starting balance lets a
// test end on a score of exactly 0.
const double kUnlockPrice = Catalogue("gpu1").price(34);

// Builds the element name used for both tapping and printing, so row(1, 34) is "gpu1_34". The
// index counts from 0.
std::string row(int line, int i) { return "gpu" + std::to_string(line) + "_" + std::to_string(i); }

// The second line's page is shown once the page switch has settled.
constexpr const char* kOpenShop = "launch main\ntap shop_gpu\n";
constexpr const char* kOpenLineTwo = "launch main\ntap shop_gpu\nadvance 0.6\ntap gpu_page_2\n";

// The balance equals the first price exactly, which also proves that a price equal to the balance
// can be paid.
TEST(GpuShop, TheFirstCardUnlocksSlotOneInstallsItAndShowsItsPicture) {
  ScriptHarness harness;
  writeBalance(harness, 150);
  // Score is printed on both sides of the tap. The last argument of fields picks which print of
  // that name to read, counting from 0, so 0 is before the purchase and 1 after it.
  auto r = harness.run(std::string(kOpenShop) +
                       "inspect Score\ntap gpu1_0\ninspect GPUShop\ninspect Score\ninspect GPUSlots\n"
                       "inspect Installed\nelement gpu1_0\nelement gpu_card\nelement gpu_data_text\n"
                       "element gpu_shop\nelement gpu2_card\nelement gpu2_data_text\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  const json& shop = fields(r, "GPUShop");
  EXPECT_EQ(fields(r, "Score", 1)["score"], 0.0);
  EXPECT_EQ(f(fields(r, "Score", 1)["gpuMining"]), f(fields(r, "Score")["gpuMining"]) + 1.0f);
  EXPECT_EQ(f(fields(r, "Score", 1)["gpu2Mining"]), f(fields(r, "Score")["gpu2Mining"]));
  EXPECT_EQ(fields(r, "GPUSlots")["slotOne"], true);
  EXPECT_EQ(fields(r, "GPUSlots")["slotTwo"], false);
  EXPECT_EQ(fields(r, "Installed")["gpuInstalled"], 1);
  EXPECT_EQ(shop["owned"][0], 1);
  // In single precision 150 x 1.11 rounds to exactly 166.5. The product pins the growth rule and
  // the literal on the next line pins the result.
  EXPECT_EQ(f(shop["prices"][0]), 150.0f * 1.11f);
  EXPECT_EQ(f(shop["prices"][0]), 166.5f);
  // In a shop row, child 1 is the price label and child 2 the owned count. The label rounds to
  // whole units, so 166.5 reads "167".
  EXPECT_EQ(r.out("element gpu1_0")["children"][2]["text"], "1");
  EXPECT_EQ(r.out("element gpu1_0")["children"][1]["text"], "167");
  EXPECT_EQ(r.out("element gpu_card")["imageEnabled"], true);
  EXPECT_EQ(r.out("element gpu_data_text")["shown"], true);
  EXPECT_EQ(r.out("element gpu_shop")["sound"]["plays"], 1);
  // Line 1 leaves the second card alone.
  EXPECT_EQ(r.out("element gpu2_card")["activeSelf"], false);
  EXPECT_EQ(r.out("element gpu2_data_text")["activeSelf"], false);
  // The slot record is written by the unlock itself, the shop record by the purchase.
  auto slots = readRecord<persistence::GPUSlotData>(harness);
  // Stops here when no record was written, since the next line dereferences the result.
  ASSERT_TRUE(slots);
  EXPECT_EQ(slots->slotOne, true);
  auto saved = readRecord<GPUShopData>(harness);
  ASSERT_TRUE(saved);
  EXPECT_EQ((*saved->owned)[0], 1);
}

// One cent below the price of 150. A refused purchase must leave score, slot, sound, picture and
// labels as they were.
TEST(GpuShop, AnUnaffordableCardChangesNothingNotEvenSlotOne) {
  ScriptHarness harness;
  writeBalance(harness, 149.99);
  auto r = harness.run(std::string(kOpenShop) +
                       "tap gpu1_0\ninspect GPUShop\ninspect Score\ninspect GPUSlots\nelement gpu_shop\n"
                       "element gpu_card\nelement gpu1_0\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, "GPUShop")["owned"][0], 0);
  EXPECT_EQ(fields(r, "Score")["score"], 149.99);
  EXPECT_EQ(fields(r, "GPUSlots")["slotOne"], false);
  EXPECT_EQ(r.out("element gpu_shop")["sound"]["plays"], 0);
  EXPECT_EQ(r.out("element gpu_card")["imageEnabled"], false);
  EXPECT_EQ(r.out("element gpu1_0")["children"][1]["text"], "150");
  // A refused tap must not write either save file, so their absence shows that the refusal comes
  // before any saving.
  EXPECT_FALSE(std::filesystem::exists(harness.dir() / "gpuShop.data"));
  EXPECT_FALSE(std::filesystem::exists(harness.dir() / "gpuSlots.data"));
}

TEST(GpuShop, TheLinesKeepTheirOwnPricesCountsAndRates) {
  ScriptHarness harness;
  // 300 + 333 + 369.63 + 1 = 1003.63. The spare 1 absorbs rounding between these double sums and
  // the shop's single-precision prices, so the third unit stays affordable.
  const double line1 = 300 + 300 * 1.11 + 300 * 1.11 * 1.11 + 1;  // enough for three units
  writeBalance(harness, line1 + 300);
  auto r = harness.run(std::string(kOpenLineTwo) +
                       "tap gpu_page_1\ntap gpu1_1\ntap gpu1_1\ntap gpu1_1\ninspect Score\n"
                       "tap gpu_page_2\ntap gpu2_1\ninspect Score\ninspect GPUShop\ninspect Installed\n"
                       "element gpu2_1\nelement gpu1_1\nelement gpu2_card\nelement gpu2_data_text\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  const double before = fields(r, "Score")["score"].get<double>();
  EXPECT_EQ(before - fields(r, "Score", 1)["score"].get<double>(), 300.0);
  EXPECT_EQ(f(fields(r, "Score", 1)["gpuMining"]), 6.0f);
  EXPECT_EQ(f(fields(r, "Score", 1)["gpu2Mining"]), 2.0f);
  const json& shop = fields(r, "GPUShop");
  EXPECT_EQ(shop["owned"][1], 3);
  EXPECT_EQ(shop["owned2"][1], 1);
  EXPECT_EQ(f(shop["prices2"][1]), 300.0f * 1.11f);
  // The installed number is the entry's index plus one, so entry 1 reads 2 on both lines.
  EXPECT_EQ(fields(r, "Installed")["gpuInstalled"], 2);
  EXPECT_EQ(fields(r, "Installed")["gpu2Installed"], 2);
  EXPECT_EQ(r.out("element gpu2_1")["children"][2]["text"], "1");
  EXPECT_EQ(r.out("element gpu2_1")["children"][1]["text"], "333");
  EXPECT_EQ(r.out("element gpu1_1")["children"][2]["text"], "3");
  // A line 2 purchase brings out the second card and its label.
  EXPECT_EQ(r.out("element gpu2_card")["activeSelf"], true);
  EXPECT_EQ(r.out("element gpu2_data_text")["activeSelf"], true);
}

// Guards against taking the label's state as a sign that the card is already out: each has to be
// brought out on its own.
TEST(GpuShop, ALineTwoPurchaseShowsTheCardEvenWithItsLabelAlreadyShown) {
  // A layout whose second-card label is shown from the start while the card is not.
  ScriptHarness harness;
  // The content is copied into the harness's own directory, so the edited layout stays out of the
  // content the other tests read.
  const auto content = harness.dir() / "content";
  std::filesystem::copy(COINRIG_TEST_CONTENT_DIR, content, std::filesystem::copy_options::recursive);
  const auto caseFile = content / "screens" / "main" / "case.json";
  std::string text;
  {
    // The inner block closes the input stream before the same file is opened for writing below.
    std::ifstream in(caseFile);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  json layout = json::parse(text);
  // Walks the element tree recursively; a std::function is used because the lambda has to call
  // itself by name.
  std::function<void(json&)> visit = [&](json& e) {
    if (e.value("name", "") == "gpu2_data_text") e["active"] = true;
    if (e.contains("children"))
      for (json& c : e["children"]) visit(c);
  };
  visit(layout);
  // The temporary stream is flushed and closed at the end of this statement, so the whole layout
  // is on disk before the run reads it.
  std::ofstream(caseFile) << layout.dump();
  writeBalance(harness, 150);
  ScriptOptions options;
  options.contentDir = content;
  auto r = harness.run(std::string(kOpenLineTwo) + "tap gpu2_0\ninspect GPUShop\nelement gpu2_card\n", options);
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, "GPUShop")["owned2"][0], 1);
  EXPECT_EQ(r.out("element gpu2_card")["activeSelf"], true);
}

// Prints each of these names once per call, so the n-th call's output is found at index n unless
// the script prints the same name elsewhere too. Row 34 is asked for even once it has left the
// list.
std::string lookAtLineOne() {
  std::string s = "inspect GPUShop\ninspect GPUSlots\ninspect Score\ninspect Installed\nelement gpu_shop_content\n";
  for (int i = 0; i < 50; ++i) s += "element " + row(1, i) + "\n";
  return s;
}

// Checks line 1 with its unlock row gone: rows before it where they were, each row after it
// one place up, the list one row shorter, and the row itself out of the list. `look` counts
// the lookAtLineOne of `r`; `fresh` printed one.
void expectUnlockRowRemoved(const ScriptHarness::Result& r, std::size_t look, const ScriptHarness::Result& fresh) {
  const json& shop = fields(r, "GPUShop", look);
  EXPECT_TRUE(shop["gpuShopButtons"][34].is_null());
  EXPECT_EQ(fields(r, "GPUSlots", look)["slotTwo"], true);
  const json& content = r.out("element gpu_shop_content", look);
  // Fifty rows of 110 make 5500; with one gone the content is 5390 high.
  EXPECT_EQ(content["size"][1], 5500 - 110);
  EXPECT_EQ(content["children"].size(), 49u);
  for (const json& child : content["children"]) EXPECT_NE(child["name"], "gpu1_34");
  for (std::size_t k = 0; k < 50; ++k) {
    if (k == 34) continue;
    SCOPED_TRACE(k);
    const json& was = fresh.out("element " + row(1, static_cast<int>(k)))["localPosition"];
    const json& now = r.out("element " + row(1, static_cast<int>(k)), look)["localPosition"];
    // Row 35 must now stand where row 34 stood in the untouched list, row 36 where 35 stood, and
    // so on to the end.
    EXPECT_EQ(now, k < 34 ? was : fresh.out("element " + row(1, static_cast<int>(k) - 1))["localPosition"]);
  }
}

TEST(GpuShop, TheUnlockEntryOpensSlotTwoAndLeavesTheListAlsoAfterARestart) {
  ScriptHarness fresh;
  // A separate run without purchases supplies the authored positions that both later looks are
  // measured against.
  auto layout = fresh.run("launch main\n" + lookAtLineOne());
  ASSERT_EQ(layout.status, 0);

  ScriptHarness harness;
  writeBalance(harness, 150 + kUnlockPrice);
  // Score is printed three times: after the first card, after the unlock, and after the restart,
  // giving indexes 0, 1 and 2. GPUShop and the rows are printed by the two looks alone, giving 0
  // and 1.
  auto r = harness.run(std::string(kOpenShop) + "tap gpu1_0\ninspect Score\ntap gpu1_34\n" + lookAtLineOne() +
                       "element gpu_shop\nquit\nlaunch main\n" + lookAtLineOne() + "advance 0.2\nelement gpu_slot_two_button\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  const json& before = fields(r, "Score");
  const json& score = fields(r, "Score", 1);
  EXPECT_EQ(score["score"], 0.0);
  EXPECT_EQ(f(score["gpuMining"]), f(before["gpuMining"]));
  EXPECT_EQ(fields(r, "GPUShop")["owned"][34], 1);
  // The unlock entry is no card: the card before it stays the installed one.
  EXPECT_EQ(fields(r, "Installed")["gpuInstalled"], 34);
  EXPECT_EQ(r.out("element gpu_shop")["sound"]["plays"], 2);
  {
    SCOPED_TRACE("after the purchase");
    expectUnlockRowRemoved(r, 0, layout);
  }
  {
    SCOPED_TRACE("after a restart");
    expectUnlockRowRemoved(r, 1, layout);
    // Replaying the record counts entry 0 alone, for a rate of 1. If the unlock entry counted as a
    // card, it would add 35 more.
    EXPECT_EQ(f(fields(r, "Score", 2)["gpuMining"]), 1.0f);
    EXPECT_EQ(r.out("element gpu_slot_two_button")["shown"], true);
  }
}

TEST(GpuShop, TheUnlockKeepsABetterCardInstalled) {
  ScriptHarness harness;
  // The literal is 150 x 2^39, the base price of entry 39, so the balance covers exactly that card
  // and the unlock.
  writeBalance(harness, 82463372083200.0 + kUnlockPrice);
  auto r = harness.run(std::string(kOpenShop) + "tap gpu1_39\ntap gpu1_34\ninspect Installed\ninspect GPUShop\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  // Entry 39 installs as 40, and the later unlock must not lower that to the 34 it gives when only
  // a lesser card is installed.
  EXPECT_EQ(fields(r, "Installed")["gpuInstalled"], 40);
  EXPECT_EQ(fields(r, "GPUShop")["owned"][34], 1);
}

TEST(GpuShop, PriceLabelsFollowTheRuleOnBothLines) {
  // Each label shows the price after one purchase, 150 x 2^entry x 1.11. Entry 10, for example,
  // goes from 153600 to 170496, printed in full or as 1.705E5 depending on the pattern.
  struct Case {
    const char* shopFormat;
    int line;
    int entry;
    const char* label;
  };
  const Case cases[] = {
      {"0.000E0", 1, 5, "5328"},             // 4800 x 1.11: below 10000, always "0"
      {"0.000E0", 1, 6, "1.066E4"},          // 10656: the player's pattern
      {"0", 1, 6, "10656"},
      {"0.000E0", 2, 6, "1.066E4"},
      {"0", 2, 10, "170496"},
      {"0.000E0", 2, 10, "1.705E5"},
      {"0", 1, 44, "2.929E15"},              // over 1e15: always the engineering pattern
      {"0", 2, 44, "2.929E15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(row(c.line, c.entry) + " with " + c.shopFormat);
    ScriptHarness harness;
    // Enough for the dearest case, entry 44, whose base price is about 2.64e15.
    writeBalance(harness, 1e16);
    // The format switch re-applies the stored format at launch: the two keys agree.
    const int format = std::string(c.shopFormat) == "0" ? 0 : 1;
    std::ofstream(harness.dir() / "prefs.json") << json{{"format", format}, {"shopFormat", c.shopFormat}}.dump();
    auto r = harness.run(std::string(kOpenLineTwo) + (c.line == 1 ? "tap gpu_page_1\n" : "") + "tap " +
                         row(c.line, c.entry) + "\nelement " + row(c.line, c.entry) + "\n");
    ASSERT_EQ(r.status, 0) << r.lines.back();
    EXPECT_EQ(r.out("element " + row(c.line, c.entry))["children"][1]["text"], c.label);
  }
}

struct RecordCase {
  const char* what;
  GPUShopData record;
  // Entry i adds i + 1 per unit, so two units of entry 3 and one of entry 49 give 4 x 2 + 50 = 58.
  float gpuMining;
  float gpu2Mining;
  bool card2Shown;   // the second card and its label
  bool slotTwo;
};

// Builds a record from pairs of index and units. With counts false the owned arrays stay unset and
// the units are ignored. Indexes must be below size, as the element access is unchecked.
GPUShopData lines(std::vector<std::pair<int, int>> one, std::vector<std::pair<int, int>> two, bool counts = true,
                  std::size_t size = 50) {
  GPUShopData d;
  d.bought = persistence::BoolArray(size, false);
  d.bought2 = persistence::BoolArray(size, false);
  if (counts) {
    d.owned = persistence::Int32Array(size, 0);
    d.owned2 = persistence::Int32Array(size, 0);
  }
  for (auto [i, n] : one) {
    (*d.bought)[static_cast<std::size_t>(i)] = true;
    if (counts) (*d.owned)[static_cast<std::size_t>(i)] = n;
  }
  for (auto [i, n] : two) {
    (*d.bought2)[static_cast<std::size_t>(i)] = true;
    if (counts) (*d.owned2)[static_cast<std::size_t>(i)] = n;
  }
  return d;
}

TEST(GpuShop, ActivationReappliesBothLinesOfTheRecord) {
  GPUShopData onlyBought;
  onlyBought.bought = persistence::BoolArray(50, false);
  (*onlyBought.bought)[2] = true;
  // The short and long records test the fit to 50 entries: a record of 10 still yields its entry
  // 7, while entry 60 of a record of 80 falls away and brings neither rate nor card.
  const std::vector<RecordCase> cases = {
      {"only line 2's index 5: rate, count and the card", lines({}, {{5, 2}}), 0, 12, true, false},
      {"line 2's first card brings the card back", lines({}, {{0, 1}}), 0, 1, true, false},
      {"both lines, the last entry too", lines({{3, 2}, {49, 1}}, {{49, 3}}), 8 + 50, 150, true, false},
      {"the unlock entry adds no rate and unlocks slot two", lines({{34, 1}}, {}), 0, 0, false, true},
      {"a record without counts is one unit per bought entry", lines({{3, 0}}, {{5, 0}}, false), 4, 6, true, false},
      {"a record of line 1 alone", onlyBought, 3, 0, false, false},
      {"a shorter record", lines({{7, 1}}, {{7, 2}}, true, 10), 8, 16, true, false},
      {"a longer record is cut to the catalogue", lines({{1, 1}}, {{60, 5}}, true, 80), 2, 0, false, false},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptHarness harness;
    writeRecord(harness, c.record);
    auto r = harness.run("launch main\ninspect GPUShop\ninspect Score\ninspect GPUSlots\nelement gpu2_card\n"
                         "element gpu2_data_text\nelement gpu_data_text\nelement gpu1_3\nelement gpu2_5\n"
                         "element gpu_card\n");
    ASSERT_EQ(r.status, 0) << r.lines.back();
    const json& shop = fields(r, "GPUShop");
    EXPECT_EQ(f(fields(r, "Score")["gpuMining"]), c.gpuMining);
    EXPECT_EQ(f(fields(r, "Score")["gpu2Mining"]), c.gpu2Mining);
    // Slot one is unlocked by line 1 cards only, at a launch as at a purchase.
    const auto& lineOne = c.record.bought;
    // The unlock entry's flag counts here as well, so the record holding just entry 34 is expected
    // to open slot one along with slot two.
    const bool anyLineOne = lineOne && std::find(lineOne->begin(), lineOne->end(), true) != lineOne->end();
    EXPECT_EQ(fields(r, "GPUSlots")["slotOne"], anyLineOne);
    EXPECT_EQ(fields(r, "GPUSlots")["slotTwo"], c.slotTwo);
    EXPECT_EQ(r.out("element gpu2_card")["activeSelf"], c.card2Shown);
    EXPECT_EQ(r.out("element gpu2_data_text")["activeSelf"], c.card2Shown);
    // The first card's label and picture come back with a line 1 card, as buying one shows them.
    EXPECT_EQ(r.out("element gpu_data_text")["activeSelf"], anyLineOne);
    EXPECT_EQ(r.out("element gpu_card")["imageEnabled"], anyLineOne);
    EXPECT_EQ(shop["owned"].size(), 50u);
    EXPECT_EQ(shop["owned2"].size(), 50u);
    EXPECT_EQ(r.out("element gpu1_3")["children"][2]["text"], std::to_string(shop["owned"][3].get<int>()));
    EXPECT_EQ(r.out("element gpu2_5")["children"][2]["text"], std::to_string(shop["owned2"][5].get<int>()));
    // Each bought entry's price is its catalogue price grown once per unit.
    for (std::size_t k = 0; k < 50; ++k) {
      for (const char* line : {"", "2"}) {
        const int units = shop[std::string("owned") + line][k].get<int>();
        // Equality is exact, so the precision steps matter: the power is taken in double from the
        // widened 1.11f, then narrowed before multiplying. Two units of entry 5 give 4800 x
        // 1.2321, about 5914; zero units leave the base price.
        const float grown =
            150.0f * std::ldexp(1.0f, static_cast<int>(k)) *
            static_cast<float>(std::pow(static_cast<double>(1.11f), static_cast<double>(units)));
        EXPECT_EQ(f(shop[std::string("prices") + line][k]), grown) << line << " " << k;
      }
    }
  }
}

TEST(GpuShop, AButtonNamingNoLineOrNoEntryIsIgnoredWithALogLine) {
  ScriptHarness harness;
  const auto content = harness.dir() / "content";
  std::filesystem::copy(COINRIG_TEST_CONTENT_DIR, content, std::filesystem::copy_options::recursive);
  const auto listFile = content / "screens" / "main" / "shops" / "gpu.json";
  json list = json::parse(std::ifstream(listFile));
  // Points at the row array inside list, so rows appended through it are part of what is written
  // out below.
  json* rows = nullptr;
  for (json& child : list["children"])
    if (child["name"] == "gpu_shop") rows = &child["children"][0]["children"];
  ASSERT_NE(rows, nullptr);
  // Covers line numbers on either side of 1 and 2, indexes just past each end of 0 to 49, an index
  // that is no number, and a name too short to hold a line.
  for (const char* name : {"gpu3_0", "gpu0_1", "gpu1_50", "gpu2_-1", "gpu1_x", "gp"}) {
    // The rows call the purchase handler with themselves as argument, so the name alone decides
    // the outcome. The extra braces make "tap" an array holding one call object.
    rows->push_back({{"name", name}, {"tap", {{{"call", "GPUShop.buyItem"}, {"arg", "$self"}}}}});
  }
  std::ofstream(listFile) << list.dump();
  // Far above any price in the catalogue, so a refusal cannot come from lack of money.
  writeBalance(harness, 1e30);
  ScriptOptions options;
  options.contentDir = content;
  // The log is printed before the taps as well, so that the second print holds the messages of the
  // six taps and nothing from the launch.
  auto r = harness.run(std::string(kOpenShop) +
                       "log\ntap gpu3_0\ntap gpu0_1\ntap gpu1_50\ntap gpu2_-1\ntap gpu1_x\ntap gp\n"
                       "inspect Score\ninspect GPUSlots\nelement gpu_shop\nlog\n",
                       options);
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(fields(r, "Score")["score"], 1e30);
  EXPECT_EQ(fields(r, "GPUSlots")["slotOne"], false);
  EXPECT_EQ(r.out("element gpu_shop")["sound"]["plays"], 0);
  const json& log = r.out("log", 1)["log"];
  // Exactly one message per tap; the size is asserted first because the lines below index up to 5.
  ASSERT_EQ(log.size(), 6u) << log.dump();
  EXPECT_EQ(log[0], "GPUShop: button 'gpu3_0' names no line of the shop; tap ignored");
  EXPECT_EQ(log[1], "GPUShop: button 'gpu0_1' names no line of the shop; tap ignored");
  EXPECT_EQ(log[2], "GPUShop: button 'gpu1_50' names no entry of the catalogue; tap ignored");
  EXPECT_EQ(log[3], "GPUShop: button 'gpu2_-1' names no entry of the catalogue; tap ignored");
  EXPECT_EQ(log[4], "GPUShop: button 'gpu1_x' names no entry of the catalogue; tap ignored");
  EXPECT_EQ(log[5], "GPUShop: button 'gp' names no line of the shop; tap ignored");
  EXPECT_FALSE(std::filesystem::exists(harness.dir() / "gpuShop.data"));
}

}  // namespace
}  // namespace coinrig::app
