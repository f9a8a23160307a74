// What the screen tells a player, played through `coinrig script` as a player would follow
// it: the starter text and the tutorial's sentences lead a fresh rig to a step that works.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RecordScript.h"
#include "ScriptHarness.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

double balanceOf(const json& inspectScore) { return inspectScore["fields"]["score"].get<double>(); }

std::string allSentences(const json& inspectDialog) {
  std::string text;
  for (const auto& s : inspectDialog["fields"]["sentences"]) text += s.get<std::string>() + "\n";
  return text;
}

bool mentions(const std::string& text, const std::string& word) { return text.find(word) != std::string::npos; }

// A fresh rig stops at a balance below every price; the texts name the way on: reopen the
// game (it starts cool) or, while it is cool, watch the overclock ad; either reaches the
// cooler they name, and with it the rig no longer stops.
struct Route {
  const char* what;
  const char* reach;  // from a fresh launch to the cooler's price
};
std::string routeName(const ::testing::TestParamInfo<Route>& route) {
  return route.param.what[0] == 'r' ? "Reopen" : "OverclockAd";
}

class FirstSteps : public ::testing::TestWithParam<Route> {};

TEST_P(FirstSteps, TheTextsAdviceReachesTheCoolerTheyName) {
  const Route& route = GetParam();
  ScriptHarness h;
  Script s;
  s.run("launch\nadvance 2.2");  // the opening screen, then the main one
  const Printed dialog = s.print("inspect Dialog");
  const Printed starter = s.print("element starter_text");
  const Printed tab = s.print("element shop_cooling");
  const Printed row = s.print("element cooling_0");
  s.run(route.reach);
  const Printed reached = s.print("inspect Score");
  // Where the texts send the player: the menu, the tab they name, the cooler's row.
  s.run("tap tutorial_close\ntap menu_button\nadvance 1\ntap shop_cooling\nadvance 1\ntap cooling_0\nadvance 0.3");
  const Printed bought = s.print("inspect Score");
  const Printed installed = s.print("inspect Installed");
  s.run("advance 120");
  const Printed later = s.print("inspect Score");
  s.run("advance 60");
  const Printed latest = s.print("inspect Score");

  const auto r = h.run(s.text());
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_TRUE(r.taps.empty()) << "every tap could be a finger's: " << (r.taps.empty() ? "" : r.taps.front().dump());

  // The texts name the tab by its label and the cooler by its price as the row shows it.
  const std::string tabLabel = r[tab]["children"][0]["text"].get<std::string>();
  const std::string price = r[row]["children"][1]["text"].get<std::string>();
  const std::string starterText = r[starter]["text"].get<std::string>();
  const std::string sentences = allSentences(r[dialog]);
  EXPECT_TRUE(r[starter]["shown"].get<bool>());
  for (const std::string& text : {starterText, sentences}) {
    EXPECT_TRUE(mentions(text, tabLabel)) << text;
    EXPECT_TRUE(mentions(text, price + " coins")) << text;
  }
  const double cost = std::stod(price);
  EXPECT_GE(balanceOf(r[reached]), cost) << route.what;
  EXPECT_NEAR(balanceOf(r[bought]), balanceOf(r[reached]) - cost, 4.0) << "the cooler was bought";
  EXPECT_EQ(r[installed]["fields"]["coolerInstalled"], 1);
  // Heat no longer stops the rig: it keeps earning, long after a fresh one would have stopped.
  EXPECT_GT(balanceOf(r[latest]), balanceOf(r[later])) << route.what;
}

INSTANTIATE_TEST_SUITE_P(
    Routes, FirstSteps,
    ::testing::Values(
        // Reopening: the heat starts from room temperature at every launch.
        Route{"reopen", "advance 58\nquit\nlaunch main\nadvance 60"},
        // The overclock ad while the rig is still cool, as soon as the main screen is up.
        Route{"overclock ad", "tap overclock_button\nadvance 1.5\ntap overclock_watch\nadvance 40"}),
    routeName);

// What the texts promise against what a fresh rig does: the first session stops near the
// balance the tutorial names, short of the cooler, and reopening starts it cool.
TEST(FirstSession, StopsWhereTheTutorialSaysAndReopeningStartsCool) {
  ScriptHarness h;
  Script s;
  s.run("launch main");
  const Printed dialog = s.print("inspect Dialog");
  s.run("advance 60");
  const Printed stopped = s.print("inspect Score");
  const Printed heat = s.print("inspect SystemHeat");
  s.run("advance 60");
  const Printed still = s.print("inspect Score");
  s.run("quit\nlaunch main\nadvance 1");
  const Printed reopened = s.print("inspect SystemHeat");
  const auto r = h.run(s.text());
  ASSERT_EQ(r.status, 0) << r.lines.back();

  const double stop = balanceOf(r[stopped]);
  EXPECT_GE(r[heat]["fields"]["systemHeat"].get<double>(), 100.0);
  EXPECT_EQ(balanceOf(r[still]), stop) << "an overheated rig earns nothing";
  EXPECT_EQ(r[stopped]["fields"]["perSec"]["text"], "0.0/S");
  EXPECT_TRUE(mentions(allSentences(r[dialog]), "near " + std::to_string(std::lround(stop)) + " coins")) << stop;
  EXPECT_LT(r[reopened]["fields"]["systemHeat"].get<double>(), 30.0);
}

// At x10 and x100 a row's price label shows what the amount costs together, and its picture
// says whether the balance covers that; MAX shows the units the balance covers, so it is
// judged by one unit, as x1 is. Unlock entries and the one-time lists buy once.
TEST(BulkPictures, JudgeTheTotalThePriceLabelShows) {
  struct Row {
    const char* name;
    const char* list;  // the tab, then the page, that show it
    // The picture at x1, x10, x100, MAX, and x10 again after a relaunch.
    std::vector<const char*> pictures;
  };
  const char* yes = "ui/afford1";
  const char* no = "ui/unafford1";
  // 3e12 covers the card line's unlock entry (2576980377600) once, not ten of the entry
  // before it; 1e4 covers ten of the first processor (3344) and not a hundred.
  const struct {
    double balance;
    std::vector<Row> rows;
  } cases[] = {
      {1000, {{"cpu_0", "shop_cpu", {yes, no, no, yes, no}}, {"ram1_2", "shop_ram", {yes, no, no, yes, no}}}},
      {1e4, {{"cpu_0", "shop_cpu", {yes, yes, no, yes, yes}}, {"cpu_6", "shop_cpu", {no, no, no, no, no}}}},
      {3e12,
       {{"gpu1_34", "shop_gpu", {yes, yes, yes, yes, yes}}, {"gpu1_33", "shop_gpu", {yes, no, no, yes, no}}}},
  };
  for (const auto& c : cases) {
    for (const Row& row : c.rows) {
      SCOPED_TRACE(std::string(row.name) + " on " + std::to_string(c.balance));
      ScriptHarness h;
      writeBalance(h, c.balance);
      Script s;
      s.run(std::string("launch main\nadvance 1\ntap menu_button\nadvance 1\ntap ") + row.list + "\nadvance 0.6");
      std::vector<Printed> seen{s.print(std::string("element ") + row.name)};
      for (int amount = 0; amount < 3; ++amount) {
        s.run("tap buy_amount\nadvance 0.3");
        seen.push_back(s.print(std::string("element ") + row.name));
      }
      s.run("tap buy_amount\ntap buy_amount\nadvance 0.3\nquit\nlaunch main\nadvance 1\ntap menu_button\nadvance 1\ntap " +
            std::string(row.list) + "\nadvance 0.6");
      seen.push_back(s.print(std::string("element ") + row.name));
      const Printed power = s.print("element psu_0");
      const auto r = h.run(s.text());
      ASSERT_EQ(r.status, 0) << r.lines.back();
      const char* amounts[] = {"x1", "x10", "x100", "MAX", "x10 after a relaunch"};
      for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(r[seen[i]]["picture"], row.pictures[i]) << amounts[i] << ", label " << r[seen[i]]["children"][1]["text"];
      // A power supply is bought once at any amount: judged by its own price.
      EXPECT_EQ(r[power]["picture"], c.balance >= 390 ? "ui/afford2" : "ui/unafford2");
    }
  }
}

}  // namespace
}  // namespace coinrig::app
