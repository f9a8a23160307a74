// The number format switch and the affordability pictures over every shop button, played
// through `coinrig script` on the real main screen.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "RecordScript.h"
#include "numbers/NumberPattern.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

// Every shop button the format and the pictures reach, with where its price comes from.
struct ShopButtons {
  // An element's name is this prefix followed by a number from 0 to count - 1, such as "psu_0" to
  // "psu_16".
  const char* prefix;
  int count;
  const char* shop;
  // The name of the inspected field with the price array. The GPUShop has two button groups and
  // keeps a separate array for each, so its two rows differ here.
  const char* prices;
  bool powerOrCooling;  // the second pair of pictures
};
// The order of the rows fixes the positions in the list that buttons returns. Tests reach cpu_0 as
// 17 + 50, so moving a row or changing a count means changing those sums too.
constexpr ShopButtons kShops[] = {
    {"psu_", 17, "PSUShop", "prices", true},         {"cooling_", 50, "CoolingShop", "prices", true},
    {"cpu_", 50, "CPUShop", "prices", false},        {"gpu1_", 50, "GPUShop", "prices", false},
    {"gpu2_", 50, "GPUShop", "prices2", false},      {"ram1_", 50, "RAMShopOne", "prices", false},
    {"ram2_", 50, "RAMShopTwo", "prices", false},    {"ram3_", 50, "RAMShopThree", "prices", false},
    {"ram4_", 50, "RAMShopFour", "prices", false},
};
// Lists each shop type once, although GPUShop owns two rows in kShops, so that it is inspected
// only once.
constexpr const char* kShopTypes[] = {"PSUShop",    "CoolingShop", "CPUShop",      "GPUShop",
                                      "RAMShopOne", "RAMShopTwo",  "RAMShopThree", "RAMShopFour"};

// Where `printButtons` puts the shops' prices and every shop button.
struct ButtonLines {
  std::vector<Printed> shops;
  std::vector<Printed> buttons;
};
// Adds the print commands to the script and remembers where their output will appear. Nothing has
// run at this point; the handles are of use only with the result of the run.
ButtonLines printButtons(Script& s) {
  ButtonLines lines;
  for (const char* type : kShopTypes) lines.shops.push_back(s.print(std::string("inspect ") + type));
  for (const ShopButtons& shop : kShops) {
    for (int n = 0; n < shop.count; ++n) lines.buttons.push_back(s.print("element " + std::string(shop.prefix) + std::to_string(n)));
  }
  return lines;
}

// What `printButtons` printed: each button with its current price.
struct Button {
  std::string name;
  float price;
  bool powerOrCooling;
  json element;
};
// Joins the printed elements with their prices after the run. It has to walk both tables in the
// same order as printButtons, because the handles carry no names and are matched by position
// alone.
std::vector<Button> buttons(const ScriptHarness::Result& r, const ButtonLines& lines) {
  std::map<std::string, json> shops;
  std::size_t line = 0;
  for (const char* type : kShopTypes) shops[type] = fields(r, lines.shops.at(line++));
  std::vector<Button> out;
  line = 0;
  for (const ShopButtons& shop : kShops) {
    for (int n = 0; n < shop.count; ++n) {
      const float price = shops[shop.shop][shop.prices][static_cast<std::size_t>(n)].get<float>();
      out.push_back({shop.prefix + std::to_string(n), price, shop.powerOrCooling, r[lines.buttons.at(line++)]});
    }
  }
  return out;
}

// Every price label by the format's rule: whole numbers up to the limit, `above` past it.
void expectPriceLabels(const std::vector<Button>& all, float limit, std::string_view above) {
  for (const Button& b : all) {
    SCOPED_TRACE(b.name);
    const std::string text = b.element["children"][1]["text"];
    EXPECT_EQ(text, formatNumber(b.price, b.price > limit ? above : "0"));
    if (!(b.price > limit)) {
      EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos);
    }
  }
}
void expectPriceLabels(const std::vector<Button>& all, bool engineering) {
  expectPriceLabels(all, engineering ? 10000.0f : 1e15f, "0.000E0");
}

void expectPictures(const std::vector<Button>& all, double balance) {
  for (const Button& b : all) {
    SCOPED_TRACE(b.name);
    // The price is widened to double for the comparison, and a balance equal to the price counts
    // as enough.
    const bool affordable = balance >= static_cast<double>(b.price);
    const std::string pair = b.powerOrCooling ? "2" : "1";
    EXPECT_EQ(b.element["picture"], (affordable ? "ui/afford" : "ui/unafford") + pair);
  }
}

json prefsOf(const json& line) {
  json prefs = line.at("prefs");
  prefs.erase("lastOn");  // the offline clock, not ours
  prefs.erase("lastOnUtc");
  prefs.erase("lastOnUtcFor");
  return prefs;
}

// The preferences after the button has been pressed. A fresh install has no "format" key yet, so
// it cannot be compared with this constant.
const json kNormalPrefs = {{"format", 0}, {"formatString", "0.0"}, {"shopFormat", "0"}};
const json kEngineeringPrefs = {{"format", 1}, {"formatString", "0.000E0"}, {"shopFormat", "0.000E0"}};

TEST(ScoreFormat, AFreshInstallWritesEveryPriceAsAWholeNumberAfterTheDelay) {
  ScriptHarness harness;
  Script s;
  // The two advances stop at 0.04 s and 0.06 s, on either side of the delay: the first prefs must
  // still be empty and the second filled.
  s.run("launch main\nadvance 0.04\nprefs\nadvance 0.02\nprefs\ninspect ScoreFormat\nelement format_button");
  const ButtonLines lines = printButtons(s);
  auto r = harness.run(s.text());
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(prefsOf(r.out("prefs")), json::object());
  // "format" is only read at launch: absent, it means normal.
  EXPECT_EQ(prefsOf(r.out("prefs", 1)), json({{"formatString", "0.0"}, {"shopFormat", "0"}}));
  EXPECT_EQ(fields(r, "ScoreFormat")["format"], 0);
  EXPECT_EQ(r.out("element format_button")["picture"], "ui/format_norm");
  const auto all = buttons(r, lines);
  expectPriceLabels(all, false);
  EXPECT_EQ(all[17 + 13].name, "cooling_13");  // the table walks the shops in order
}

TEST(ScoreFormat, TheButtonSwitchesTheBalanceAndEveryPriceAndTheChoiceSurvivesARelaunch) {
  ScriptHarness harness;
  writeBalance(harness, 1638400);
  Script s;
  std::vector<ButtonLines> looks;
  // Each call prints the same commands once more, so the look with index k matches occurrence k of
  // each command in the result and entry k of looks.
  auto look = [&] {
    s.run("prefs\nelement balance\nelement format_button");
    looks.push_back(printButtons(s));
  };
  s.run("launch main\nadvance 0.3");
  look();  // normal
  s.run("tap format_button\nadvance 0.2");
  look();  // engineering
  s.run("quit\nlaunch main\nadvance 0.1");
  look();  // still engineering
  s.run("tap format_button\nadvance 0.2");
  look();  // normal again
  auto r = harness.run(s.text());
  ASSERT_EQ(r.status, 0) << r.lines.back();

  struct Step {
    const char* what;
    bool engineering;
    const char* balance;
  };
  // These are the beginnings of the balance texts. At 0.3 s only the first tick of 0.8 has been
  // paid, so the first is known to the decimal. The last is cut short because income goes on in
  // between.
  const Step steps[] = {{"launched", false, "1638400.8"},
                        {"pressed", true, "1.638E6"},
                        {"relaunched", true, "1.638E6"},
                        {"pressed again", false, "1638"}};
  for (std::size_t k = 0; k < std::size(steps); ++k) {
    SCOPED_TRACE(steps[k].what);
    if (k == 0) {
      EXPECT_EQ(prefsOf(r.out("prefs", k)), json({{"formatString", "0.0"}, {"shopFormat", "0"}}));
    } else {
      EXPECT_EQ(prefsOf(r.out("prefs", k)), steps[k].engineering ? kEngineeringPrefs : kNormalPrefs);
    }
    const std::string balance = r.out("element balance", k)["text"];
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(balance.rfind(steps[k].balance, 0), 0u) << balance;
    EXPECT_EQ(r.out("element format_button", k)["picture"], steps[k].engineering ? "ui/format_eng" : "ui/format_norm");
    const auto all = buttons(r, looks[k]);
    expectPriceLabels(all, steps[k].engineering);
    // Skips 17 power supplies and 50 coolers. Its price of 1638400 lies between the two limits, so
    // its label changes with the format.
    const Button& cpu13 = all[17 + 50 + 13];
    ASSERT_EQ(cpu13.name, "cpu_13");
    EXPECT_EQ(cpu13.element["children"][1]["text"], steps[k].engineering ? "1.638E6" : "1638400");
    EXPECT_EQ(all[17 + 50].element["children"][1]["text"], "200");  // cpu_0 stays short in both
  }
}

TEST(ScoreFormat, AStoredFormatOutsideZeroAndOneChangesNothingAndTheNextPressAddsOne) {
  ScriptHarness harness;
  writeBalance(harness, 1638400);
  writePrefs(harness, {{"format", 5}, {"formatString", "0.000E0"}, {"shopFormat", "0.000E0"}});
  const json kept = {{"format", 5}, {"formatString", "0.000E0"}, {"shopFormat", "0.000E0"}};
  auto r = harness.run("launch main\nadvance 0.3\nprefs\ninspect ScoreFormat\nelement balance\nelement cpu_13\n"
                       "tap format_button\nadvance 0.2\nprefs\ninspect ScoreFormat\nelement cpu_13\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(prefsOf(r.out("prefs")), kept);
  EXPECT_EQ(fields(r, "ScoreFormat")["format"], 5);
  EXPECT_EQ(r.out("element balance")["text"], "1.638E6");  // the stored pattern, still used by the ledger
  EXPECT_EQ(r.out("element cpu_13")["children"][1]["text"], "1638400");  // the authored label, not rewritten
  json six = kept;
  // The press adds one without wrapping round, so 5 becomes 6 and the two stored patterns stay as
  // they were.
  six["format"] = 6;
  EXPECT_EQ(prefsOf(r.out("prefs", 1)), six);
  EXPECT_EQ(fields(r, "ScoreFormat", 1)["format"], 6);
  EXPECT_EQ(r.out("element cpu_13", 1)["children"][1]["text"], "1638400");
}

// The first income tick of a launch, read once so a balance can be set to land on a price.
double firstTick() {
  // With a saved balance of zero, the score after one frame is the first tick itself.
  ScriptHarness harness;
  writeBalance(harness, 0);
  auto r = harness.run("launch main\nframes 1\ninspect Score\n");
  return r.out("inspect Score").at("fields").at("score").get<double>();
}

TEST(ScoreFormat, ABalanceEqualToAPriceIsAffordableAndOneCoinLessIsNot) {
  const double tick = firstTick();
  ASSERT_GT(tick, 0);
  // At one coin nothing is affordable and at 10^30 everything: each list's first row too.
  for (const double target : {200.0, 199.0, 1.0, 1e30}) {
    SCOPED_TRACE(target);
    ScriptHarness harness;
    writeBalance(harness, target - tick);
    Script s;
    s.run("launch main\nframes 1\ninspect Score");
    const ButtonLines lines = printButtons(s);
    auto r = harness.run(s.text());
    ASSERT_EQ(r.status, 0) << r.lines.back();
    const double balance = fields(r, "Score")["score"];
    ASSERT_EQ(balance, target);
    const auto all = buttons(r, lines);
    expectPictures(all, balance);
    const Button& cpu0 = all[17 + 50];
    ASSERT_EQ(cpu0.name, "cpu_0");
    ASSERT_EQ(cpu0.price, 200.0f);
    EXPECT_EQ(cpu0.element["picture"], target >= 200 ? "ui/afford1" : "ui/unafford1");
  }
}

TEST(ScoreFormat, ARemovedPowerSupplyButtonIsSkippedWhileTheOthersStillChange) {
  ScriptHarness harness;
  // Enough for "100 Watts" (390) and, before buying it, for the next one (780).
  writeBalance(harness, 390 + 700);
  Script s;
  // The order matters. psu_1 is printed while the balance of about 1090 still covers 780, then
  // psu_0 is bought for 390, which leaves about 700. The last advance gives the pictures time to
  // follow.
  s.run("launch main\nadvance 0.3\nelement psu_1\ntap shop_psu\ntap psu_0\nadvance 0.3\n"
        "inspect ScoreFormat\ninspect Score");
  const ButtonLines lines = printButtons(s);
  auto r = harness.run(s.text());
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(r.out("element psu_1")["picture"], "ui/afford2");
  EXPECT_TRUE(fields(r, "ScoreFormat")["psuShopButtons"][0].is_null());  // taken out of the screen
  const double balance = fields(r, "Score")["score"];
  ASSERT_LT(balance, 780);
  auto all = buttons(r, lines);
  // Removing the first entry shifts the others down by one, so psu_1 is at index 0 from here on.
  all.erase(all.begin());  // psu_0: gone, left as it was
  expectPictures(all, balance);
  EXPECT_EQ(all[0].name, "psu_1");
  EXPECT_EQ(all[0].element["picture"], "ui/unafford2");
}

// The letters notation, chosen under "notation": the balance, every price label, a bulk
// total and the rate read in letters, while "format" keeps the older builds' choice.
TEST(ScoreFormat, UnderTheLettersNotationEveryNumberLabelReadsInLetters) {
  ScriptHarness harness;
  writeBalance(harness, 123456.7);
  persistence::GPUShopData cards;  // 400 of the last card: a rate past ten thousand
  cards.bought = persistence::BoolArray(50, false);
  cards.owned = persistence::Int32Array(50, 0);
  (*cards.bought)[49] = true;
  (*cards.owned)[49] = 400;
  writeRecord(harness, cards);
  writePrefs(harness, {{"notation", 2}, {"format", 1}, {"formatString", "0.000E0"}, {"shopFormat", "0.000E0"}});
  Script s;
  s.run("launch main\nadvance 0.3\nprefs\ninspect ScoreFormat\nelement balance\nelement rate");
  const ButtonLines lines = printButtons(s);
  s.run("tap menu_button\nadvance 1\ntap buy_amount\nelement cpu_13");
  auto r = harness.run(s.text());
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(prefsOf(r.out("prefs")),
            json({{"notation", 2}, {"format", 1}, {"formatString", "0.00L"}, {"shopFormat", "0.00L"}}));
  EXPECT_EQ(fields(r, "ScoreFormat")["format"], 1);
  EXPECT_EQ(r.out("element balance")["text"], "123.46K");
  const std::string rate = r.out("element rate")["text"];
  EXPECT_TRUE(rate.size() > 3 && rate.substr(rate.size() - 3) == "K/S") << rate;
  const auto all = buttons(r, lines);
  expectPriceLabels(all, 10000.0f, "0.00L");
  EXPECT_EQ(all[17 + 50 + 13].element["children"][1]["text"], "1.64M");
  EXPECT_EQ(all[17 + 50 + 49].element["children"][1]["text"], "112.59aa");  // past 1e15 too
  EXPECT_EQ(r.out("element cpu_13", 1)["children"][1]["text"], "27.40M");  // x10 of it
}

// "notation" decides when it holds 0, 1 or 2; otherwise "format" does, as before.
TEST(ScoreFormat, TheNotationFallsBackToTheFormat) {
  struct Case {
    json prefs;
    const char* balance;
    const char* cpu13;
  };
  const Case cases[] = {
      {{{"format", 1}}, "1.235E5", "1.638E6"},
      {{{"notation", 0}, {"format", 1}}, "123457.5", "1638400"},
      {{{"notation", 1}, {"format", 0}}, "1.235E5", "1.638E6"},
      {{{"notation", 7}, {"format", 1}}, "1.235E5", "1.638E6"},
      // Letters from "format" alone are a value no build writes: nothing is rewritten.
      {{{"format", 2}, {"formatString", "0.000E0"}}, "1.235E5", "1638400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefs.dump());
    ScriptHarness harness;
    writeBalance(harness, 123456.7);
    writePrefs(harness, c.prefs);
    auto r = harness.run("launch main\nadvance 0.3\nelement balance\nelement cpu_13\nlog\n");
    ASSERT_EQ(r.status, 0) << r.lines.back();
    EXPECT_EQ(r.out("element balance")["text"], c.balance);
    EXPECT_EQ(r.out("element cpu_13")["children"][1]["text"], c.cpu13);
    const bool noted = r.out("log").dump().find("'notation' holds 7") != std::string::npos;
    EXPECT_EQ(noted, c.prefs.contains("notation") && c.prefs["notation"] == 7);
  }
}

// The format button still alternates normal and engineering; from letters it goes to the one
// "format" does not hold, and "notation" follows it.
TEST(ScoreFormat, TheFormatButtonLeavesTheLettersAndTheNotationFollows) {
  ScriptHarness harness;
  writeBalance(harness, 123456.7);
  writePrefs(harness, {{"notation", 2}, {"format", 0}});
  auto r = harness.run("launch main\nadvance 0.3\nelement balance\ntap format_button\nadvance 0.2\nprefs\n"
                       "element balance\ntap format_button\nadvance 0.2\nprefs\nelement balance\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(r.out("element balance", 0)["text"], "123.46K");
  EXPECT_EQ(prefsOf(r.out("prefs", 0)), json({{"notation", 1}, {"format", 1}, {"formatString", "0.000E0"},
                                              {"shopFormat", "0.000E0"}}));
  EXPECT_EQ(r.out("element balance", 1)["text"], "1.235E5");
  EXPECT_EQ(prefsOf(r.out("prefs", 1)),
            json({{"notation", 0}, {"format", 0}, {"formatString", "0.0"}, {"shopFormat", "0"}}));
  EXPECT_EQ(r.out("element balance", 2)["text"], "123457.5");
}

}  // namespace
}  // namespace coinrig::app
