// The case on screen after a relaunch: whatever was bought, every element under the case is
// shown or hidden, holds its picture and has its image switched on or off exactly as before
// quitting, once the same time has passed since launch.

#include <gtest/gtest.h>

#include <iomanip>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "RecordScript.h"
#include "RestartState.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

constexpr double kStep = 0.1;  // game time after each purchase

// Every element below the case, found level by level through `element`'s children.
const std::vector<std::string>& caseElements() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    std::vector<std::string> level = {"rig_case"};
    while (!level.empty()) {
      ScriptHarness harness;
      std::string script = "launch main\nadvance 1\n";
      for (const std::string& name : level) script += "element " + name + "\n";
      const auto r = harness.run(script);
      EXPECT_EQ(r.status, 0) << r.lines.back();
      std::vector<std::string> next;
      for (const json& line : r.lines) {
        for (const json& child : line.at("children")) next.push_back(child.at("name").get<std::string>());
      }
      all.insert(all.end(), level.begin(), level.end());
      level = std::move(next);
    }
    return all;
  }();
  return names;
}

struct Purchase {
  std::string button;
  const ShopList* list;
};

// What the player sees of an element: whether it is shown, whether its image is switched on,
// and what a shown image draws: the animation playing on it, else its picture. A picture
// under a running animation, or anything on an image switched off, is drawn by no frontend;
// it is what an earlier purchase left there, which a relaunch cannot know.
json looks(const json& element) {
  json seen = {{"shown", element.at("shown")}};
  if (!element.contains("imageEnabled")) return seen;
  seen["imageEnabled"] = element["imageEnabled"];
  if (!element["shown"].get<bool>() || !element["imageEnabled"].get<bool>()) return seen;
  if (element.contains("animation") && element["animation"].at("enabled").get<bool>()) {
    seen["animation"] = element["animation"].at("index");
  } else {
    seen["picture"] = element["picture"];
  }
  return seen;
}

// Buys `purchases` in order, quits, launches again and compares the case before and after.
void expectCaseComesBack(const std::vector<Purchase>& purchases) {
  ScriptHarness harness;
  writeBalance(harness, 1e30);
  std::string script = "launch main\nadvance 1\n";
  for (const Purchase& p : purchases) {
    script += std::string("tap ") + p.list->tab + "\n";
    if (p.list->page != nullptr) script += std::string("tap ") + p.list->page + "\n";
    script += "tap " + p.button + "\nadvance " + std::to_string(kStep) + "\n";
  }
  std::ostringstream since;
  since << std::setprecision(17) << 1 + kStep * static_cast<double>(purchases.size());
  std::string inspectCase;
  for (const std::string& name : caseElements()) inspectCase += "element " + name + "\n";
  script += inspectCase + "quit\nlaunch main\nadvance " + since.str() + "\n" + inspectCase;

  const auto r = harness.run(script);
  ASSERT_EQ(r.status, 0) << r.lines.back();
  const std::size_t n = caseElements().size();
  ASSERT_EQ(r.lines.size(), 2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string element = "element " + caseElements()[i];
    EXPECT_EQ(looks(r.out(element)), looks(r.out(element, 1))) << caseElements()[i];
  }
}

const ShopList& list(const std::string& prefix) {
  for (const ShopList& l : shopLists()) {
    if (prefix == l.prefix) return l;
  }
  throw std::invalid_argument("no shop list " + prefix);
}

std::vector<Purchase> buying(const std::vector<std::string>& buttons) {
  std::vector<Purchase> purchases;
  for (const std::string& button : buttons) {
    purchases.push_back({button, &list(button.substr(0, button.find('_') + 1))});
  }
  return purchases;
}

// The cases that showed a card vanishing, and their neighbours.
TEST(CaseRestart, CardsKeepTheirPictures) {
  const std::vector<std::vector<std::string>> cases = {
      {"gpu1_0"},                      // the first card's picture stayed switched off
      {"gpu2_5"},                      // a second card without the first entry of its line
      {"gpu2_0"},                      // the one second card that came back before
      {"gpu2_7", "gpu1_3"},            // line 2 first, then line 1
      {"gpu1_2", "gpu1_34", "gpu2_9"}, // with the slot-two unlock
      {"gpu1_34"},                     // the unlock alone installs card 34's picture
      {"gpu2_7", "gpu1_34"},           // a second card bought before its slot was unlocked
  };
  for (const auto& buttons : cases) {
    SCOPED_TRACE(buttons.front() + " ... (" + std::to_string(buttons.size()) + " purchases)");
    expectCaseComesBack(buying(buttons));
  }
}

// Every cooler row as the saved one, bought in the shop's order: a row that names no fans
// (14, 15, 17 to 19) follows rows that installed some, which must stay in the case.
TEST(CaseRestart, EveryCoolerRowKeepsTheFans) {
  std::vector<std::string> buttons;
  for (int row = 0; row < 50; ++row) {
    buttons.push_back("cooling_" + std::to_string(row));
    SCOPED_TRACE("cooler rows 1 to " + std::to_string(row + 1));
    expectCaseComesBack(buying(buttons));
  }
}

// Random purchases over every shop; even seeds never buy the slot-two unlock.
class CaseRestartRandom : public ::testing::TestWithParam<unsigned> {};

TEST_P(CaseRestartRandom, TheCaseLooksTheSame) {
  std::mt19937 random(GetParam());
  const bool unlock = GetParam() % 2 == 1;
  const auto& lists = shopLists();
  std::set<std::string> once;
  std::vector<Purchase> purchases;
  const int steps = std::uniform_int_distribution<int>(1, 60)(random);
  for (int step = 0; step < steps; ++step) {
    const ShopList& l = lists[std::uniform_int_distribution<std::size_t>(0, lists.size() - 1)(random)];
    const int row = std::uniform_int_distribution<int>(0, l.count - 1)(random);
    const std::string button = l.prefix + std::to_string(row);
    if (!unlock && button == "gpu1_34") continue;
    if ((l.allOneTime || l.oneTime.count(row) != 0) && !once.insert(button).second) continue;
    purchases.push_back({button, &l});
  }
  expectCaseComesBack(purchases);
}

INSTANTIATE_TEST_SUITE_P(Seeds, CaseRestartRandom, ::testing::Range(1u, 13u));

}  // namespace
}  // namespace coinrig::app
