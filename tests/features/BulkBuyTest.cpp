// Bulk buying: one tap at x10, x100 or MAX leaves the game exactly where the same number of
// single taps would, in every field of every component and in every save file's bytes,
// before and after a relaunch.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "RecordScript.h"
#include "RestartState.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

// A list of counted entries and where `inspect` shows its counts and prices.
struct CountedList {
  const char* tab;
  const char* page;
  const char* prefix;
  const char* shop;
  const char* owned;
  const char* prices;
  int unlockRow;
};

const std::vector<CountedList>& countedLists() {
  static const std::vector<CountedList> lists = {
      {"shop_cpu", nullptr, "cpu_", "CPUShop", "owned", "prices", -1},
      {"shop_gpu", "gpu_page_1", "gpu1_", "GPUShop", "owned", "prices", 34},
      {"shop_gpu", "gpu_page_2", "gpu2_", "GPUShop", "owned2", "prices2", -1},
      {"shop_ram", "ram_page_1", "ram1_", "RAMShopOne", "owned", "prices", 24},
      {"shop_ram", "ram_page_2", "ram2_", "RAMShopTwo", "owned", "prices", 39},
      {"shop_ram", "ram_page_3", "ram3_", "RAMShopThree", "owned", "prices", 49},
      {"shop_ram", "ram_page_4", "ram4_", "RAMShopFour", "owned", "prices", -1},
  };
  return lists;
}

// Every component a purchase can reach, plus the ones that move with time (which must move
// alike in both runs, since both run the same frames).
std::string inspectEverything() {
  std::string script = inspectAll();
  for (const char* more : {"Mute", "ScoreFormat", "OfflineIncome", "Overclock", "MemoryUpdate"}) {
    script += std::string("inspect ") + more + "\n";
  }
  return script;
}

std::map<std::string, std::vector<std::uint8_t>> saveFiles(const std::filesystem::path& dir) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 5 || name.substr(name.size() - 5) != ".data") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[name] = std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return files;
}

struct Played {
  ScriptHarness::Result result;
  std::map<std::string, std::vector<std::uint8_t>> files;
};

// Launches on `balance`, opens the list, sets the amount with `amountTaps` taps of the
// control, taps `button` `taps` times, then inspects everything before and after a relaunch.
Played play(const CountedList& list, const std::string& button, double balance, int amountTaps, int taps) {
  ScriptHarness harness;
  writeBalance(harness, balance);
  // The same wall clock in both runs, or the offline clock stamps would differ.
  std::string script = "clock set 2026-03-01T12:00:00\nlaunch main\nadvance 1\ntap menu_button\nadvance 1\n";
  script += std::string("tap ") + list.tab + "\n";
  if (list.page != nullptr) script += std::string("tap ") + list.page + "\n";
  for (int i = 0; i < amountTaps; ++i) script += "tap buy_amount\n";
  for (int i = 0; i < taps; ++i) script += "tap " + button + "\n";
  script += "inspect Score\nadvance 0.5\n" + inspectEverything() + "quit\nlaunch main\nadvance 1\n" + inspectEverything() +
            "inspect BuyAmount\n";
  ScriptOptions options;
  options.syncFiles = false;  // the bytes are compared, not their way to the disk
  Played run{harness.run(script, options), {}};
  run.files = saveFiles(harness.dir());
  return run;
}

struct Case {
  int list;
  int row;
  int amountTaps;  // 1: x10, 2: x100, 3: MAX
  double balance;
  const char* what;
};

class BulkBuy : public ::testing::TestWithParam<Case> {};

TEST_P(BulkBuy, OneTapEqualsTheSameNumberOfSingleTaps) {
  const Case& c = GetParam();
  const CountedList& list = countedLists()[static_cast<std::size_t>(c.list)];
  const std::string button = list.prefix + std::to_string(c.row);
  const std::size_t n = watched().size() + 5;
  // Output lines: the balance right after the taps, everything, everything after the
  // relaunch, the bulk amount.

  const Played bulk = play(list, button, c.balance, c.amountTaps, 1);
  ASSERT_EQ(bulk.result.status, 0) << bulk.result.lines.back();
  ASSERT_EQ(bulk.result.lines.size(), 2 * n + 2);
  const int units = fields(bulk.result, list.shop)[list.owned][c.row].get<int>();
  const int expected = c.amountTaps == 1 ? 10 : 100;
  if (c.row == list.unlockRow) {
    EXPECT_EQ(units, 1) << "an unlock entry buys once";
  } else if (c.amountTaps == 3 || c.balance < 1e15) {
    EXPECT_GT(units, 1) << c.what;
    if (c.amountTaps != 3) {
      EXPECT_LT(units, expected) << "the balance should run out mid-way: " << c.what;
    }
    // MAX stopped because the next unit was dearer than what was left.
    const double left = fields(bulk.result, "Score")["score"].get<double>();
    EXPECT_LT(left, fields(bulk.result, list.shop)[list.prices][c.row].get<double>()) << c.what;
  } else {
    EXPECT_EQ(units, expected) << c.what;
  }
  // The amount is kept across the relaunch.
  EXPECT_EQ(bulk.result.lines.back()["fields"]["amount"], c.amountTaps == 3 ? -1 : expected);

  const Played single = play(list, button, c.balance, 0, units);
  ASSERT_EQ(single.result.status, 0) << single.result.lines.back();
  ASSERT_EQ(single.result.lines.size(), 2 * n + 2);
  for (std::size_t i = 0; i <= 2 * n; ++i) {
    EXPECT_EQ(bulk.result.lines[i], single.result.lines[i]) << (i <= n ? "before" : "after") << " the relaunch";
  }
  EXPECT_EQ(bulk.files, single.files);
}

// Balances: 5000 runs out within ten units of the cheapest entries; 1e17 covers a hundred of
// them; MAX at 5000 and at 1e9 stops where the balance does.
INSTANTIATE_TEST_SUITE_P(
    Lists, BulkBuy,
    ::testing::Values(Case{0, 0, 1, 1e17, "cpu x10"}, Case{0, 0, 2, 5000, "cpu x100, runs out"},
                      Case{0, 3, 3, 1e9, "cpu MAX"}, Case{1, 0, 1, 1e17, "gpu1 x10"},
                      Case{1, 34, 2, 1e17, "gpu1 unlock x100"}, Case{1, 2, 3, 5000, "gpu1 MAX"},
                      Case{2, 1, 2, 1e17, "gpu2 x100"}, Case{2, 0, 3, 1e9, "gpu2 MAX"},
                      Case{3, 24, 3, 1e17, "ram1 unlock MAX"}, Case{3, 5, 1, 5000, "ram1 x10, runs out"},
                      Case{4, 39, 1, 1e17, "ram2 unlock x10"}, Case{4, 2, 3, 1e9, "ram2 MAX"},
                      Case{5, 49, 2, 1e17, "ram3 unlock x100"}, Case{5, 0, 2, 1e17, "ram3 x100"},
                      Case{6, 49, 1, 1e18, "ram4 last x10"}, Case{6, 0, 3, 1e6, "ram4 MAX"}));

TEST(BulkBuyLabels, PriceLabelsShowTheTotalOfTheAmount) {
  ScriptHarness harness;
  writeBalance(harness, 1000);
  const auto r = harness.run(
      "launch main\nadvance 1\ntap menu_button\nadvance 1\nelement cpu_0\ntap buy_amount\nelement cpu_0\n"
      "element buy_amount_text\ntap buy_amount\ntap buy_amount\nelement cpu_0\nelement buy_amount_text\n"
      "tap buy_amount\nelement cpu_0\nelement buy_amount_text\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  const auto price = [&](std::size_t n) { return r.out("element cpu_0", n)["children"][1]["text"].get<std::string>(); };
  const auto amount = [&](std::size_t n) { return r.out("element buy_amount_text", n)["text"]; };
  EXPECT_EQ(price(0), "200");
  // 200 x (1 + 1.11 + ... + 1.11^9)
  EXPECT_EQ(price(1), "3344");
  EXPECT_EQ(amount(0), "x10");
  // MAX at a balance of about 1000: 200 + 222 + 246.42 + 273.53 = 941.95 for four units.
  EXPECT_EQ(price(2), "942");
  EXPECT_EQ(amount(1), "MAX");
  EXPECT_EQ(price(3), "200");
  EXPECT_EQ(amount(2), "x1");
}

// The row's picture weighs the amount's total: 200 coins buy one processor, not ten.
TEST(BulkBuyLabels, ARowIsAffordableOnlyWhenTheWholeAmountIs) {
  ScriptHarness harness;
  writeBalance(harness, 1000);
  const auto r = harness.run("launch main\nadvance 1\ntap menu_button\nadvance 1\nelement cpu_0\n"
                             "tap buy_amount\nadvance 0.5\nelement cpu_0\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(r.out("element cpu_0")["picture"], "ui/afford1");
  EXPECT_EQ(r.out("element cpu_0", 1)["children"][1]["text"], "3344");
  EXPECT_EQ(r.out("element cpu_0", 1)["picture"], "ui/unafford1");
}

// A bulk label shows the coins the tap takes, every digit of the sum and not a float's
// seven (27397340): ten of cpu_13 cost 27397342.125 together, and that is what one tap at
// x10 takes from the balance.
TEST(BulkBuyLabels, ATotalShowsWhatTheTapCharges) {
  ScriptHarness harness;
  writeBalance(harness, 27397342.125);
  const auto r = harness.run(
      "launch main\nadvance 1\ntap menu_button\nadvance 1\ntap buy_amount\nadvance 0.5\nelement cpu_13\n"
      "element cpu_30\ntap buy_amount\nelement cpu_13\ntap buy_amount\nelement cpu_13\ntap buy_amount\n"
      "element cpu_13\ntap buy_amount\ninspect Score\ntap cpu_13\ninspect Score\ninspect CPUShop\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  const auto label = [&](std::size_t n) { return r.out("element cpu_13", n)["children"][1]["text"].get<std::string>(); };
  EXPECT_EQ(label(0), "27397342") << "x10";
  EXPECT_EQ(r.out("element cpu_13")["picture"], "ui/afford1") << "the balance covers the total shown";
  EXPECT_EQ(r.out("element cpu_30")["children"][1]["text"], "3591024427008") << "x10";
  EXPECT_EQ(label(1), "507356184003") << "x100";
  EXPECT_EQ(label(2), "27397342") << "MAX: the ten units the balance covers";
  EXPECT_EQ(label(3), "1638400") << "x1: one unit's price";
  const double before = fields(r, "Score", 0)["score"].get<double>();
  const double after = fields(r, "Score", 1)["score"].get<double>();
  EXPECT_EQ(fields(r, "CPUShop")["owned"][13], 10);
  EXPECT_EQ(before - after, 27397342.125);
}

}  // namespace
}  // namespace coinrig::app
