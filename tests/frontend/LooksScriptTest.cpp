// What the screen tells a player, played through `coinrig script` as a player would follow
// it: the starter text and the tutorial's sentences lead a fresh rig to a step that works.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace coinrig::app
