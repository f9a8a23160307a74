// Restart fidelity: whatever a player buys, quitting and launching again rebuilds the same
// rig. A seeded random run of purchases across every shop list, then a restart; everything
// the shops, slots, fans and installed parts hold must come back as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "RecordScript.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

// One list of shop buttons, and the taps that bring it on screen.
struct ShopList {
  const char* tab;
  const char* page;  // nullptr: the shop has one page
  const char* prefix;
  int count;
  std::set<int> oneTime;  // rows that go away once bought
  bool allOneTime = false;
};

const std::vector<ShopList>& shopLists() {
  static const std::vector<ShopList> lists = {
      {"shop_cpu", nullptr, "cpu_", 50, {}},
      {"shop_gpu", "gpu_page_1", "gpu1_", 50, {34}},
      {"shop_gpu", "gpu_page_2", "gpu2_", 50, {}},
      {"shop_ram", "ram_page_1", "ram1_", 50, {24}},
      {"shop_ram", "ram_page_2", "ram2_", 50, {39}},
      {"shop_ram", "ram_page_3", "ram3_", 50, {49}},
      {"shop_ram", "ram_page_4", "ram4_", 50, {}},
      {"shop_psu", nullptr, "psu_", 17, {}, true},
      {"shop_cooling", nullptr, "cooling_", 50, {}, true},
  };
  return lists;
}

// Taps `steps` random shop buttons. A row that goes away when bought is tapped at most once,
// so the script never names a destroyed element; the balance covers every price.
std::string purchaseScript(unsigned seed, int steps) {
  std::mt19937 random(seed);
  const auto& lists = shopLists();
  std::set<std::string> tappedOnce;
  std::string script;
  for (int step = 0; step < steps; ++step) {
    const ShopList& list = lists[std::uniform_int_distribution<std::size_t>(0, lists.size() - 1)(random)];
    const int row = std::uniform_int_distribution<int>(0, list.count - 1)(random);
    const std::string button = list.prefix + std::to_string(row);
    if (list.allOneTime || list.oneTime.count(row)) {
      if (!tappedOnce.insert(button).second) continue;
    }
    script += std::string("tap ") + list.tab + "\n";
    if (list.page) script += std::string("tap ") + list.page + "\n";
    script += "tap " + button + "\nadvance 0.1\n";
  }
  return script;
}

// The components whose state a restart must rebuild, and the fields of each that move on
// their own (heat, balance, animations that follow the heat) or hold the record read at
// activation, which is absent on a first launch.
struct Watched {
  const char* address;
  std::set<std::string> moving;
};

const std::vector<Watched>& watched() {
  static const std::vector<Watched> list = {
      {"CPUShop", {"cpuShopData"}},
      {"GPUShop", {"gpuShopData"}},
      {"RAMShopOne", {"ramShopData"}},
      {"RAMShopTwo", {"ramShopData"}},
      {"RAMShopThree", {"ramShopData"}},
      {"RAMShopFour", {"ramShopData"}},
      {"PSUShop", {"data"}},
      {"PSUTime", {"psuTimer", "timerText", "psuTime"}},
      {"CoolingShop", {"coolingShopData"}},
      {"Installed", {"installedData", "cpuFanAnim"}},
      {"GPUSlots", {"data"}},
      {"RamSlots", {"data"}},
      {"CaseFans", {"data"}},
      {"CPUFan", {"coolingData", "bought"}},
      {"Score", {"scoreData", "score", "highscore", "scoreTM", "perSec", "starterText"}},
      {"CPUHeat", {"overheatValue", "overheatImg", "overHeatText", "cpuUsage"}},
      {"GPUHeat", {"overheatValue", "overheatImg", "gpuUsage", "gpuHeat"}},
      {"GPU2Heat", {"overheatValue", "overheatImg", "gpuUsage", "gpuHeat"}},
      {"SystemHeat", {"cpuHeat", "gpu1Heat", "gpu2Heat", "systemHeat"}},
  };
  return list;
}

std::string inspectAll() {
  std::string script;
  for (const Watched& w : watched()) script += std::string("inspect ") + w.address + "\n";
  return script;
}

// Floats rebuilt at activation may differ in their last bits from the same values reached
// one purchase at a time (one power instead of repeated products, sums in another order).
bool closeEnough(double a, double b) {
  return std::fabs(a - b) <= 1e-5 * std::max(std::fabs(a), std::fabs(b)) + 1e-6;
}

// What the screen shows (pictures, animations, label texts, whether an element is shown)
// follows the rules of each component's display, some of which differ on purpose between a
// purchase and a restore; only the state itself must come back. An element reference keeps
// its name, so a destroyed row (null) still counts.
json stateOnly(const json& value) {
  if (value.is_object()) {
    if (value.contains("picture") || value.contains("speed") || value.contains("fontSize")) return nullptr;
    if (value.contains("name") && value.contains("shown")) return value["name"];
    json out = json::object();
    for (const auto& [key, member] : value.items()) out[key] = stateOnly(member);
    return out;
  }
  if (value.is_array()) {
    json out = json::array();
    for (const auto& member : value) out.push_back(stateOnly(member));
    return out;
  }
  return value;
}

void expectSame(const json& before, const json& after, const std::string& path) {
  if (before.is_number() && after.is_number()) {
    EXPECT_TRUE(closeEnough(before.get<double>(), after.get<double>()))
        << path << ": " << before << " before the restart, " << after << " after";
    return;
  }
  if (before.type() != after.type() || before.size() != after.size()) {
    ADD_FAILURE() << path << ": " << before.dump().substr(0, 300) << " before the restart, "
                  << after.dump().substr(0, 300) << " after";
    return;
  }
  if (before.is_object()) {
    for (const auto& [key, value] : before.items()) {
      if (!after.contains(key)) {
        ADD_FAILURE() << path << "." << key << " is gone after the restart";
        continue;
      }
      expectSame(value, after.at(key), path + "." + key);
    }
  } else if (before.is_array()) {
    for (std::size_t i = 0; i < before.size(); ++i) expectSame(before[i], after[i], path + "[" + std::to_string(i) + "]");
  } else {
    EXPECT_EQ(before, after) << path;
  }
}

class RestartFidelity : public ::testing::TestWithParam<unsigned> {};

TEST_P(RestartFidelity, ARandomRunOfPurchasesComesBackWhole) {
  ScriptHarness harness;
  writeBalance(harness, 1e30);
  // The lists a fresh launch shows: the processors, the first card line, the first memory page.
  const std::string firstPages = "tap shop_gpu\ntap gpu_page_1\ntap shop_ram\ntap ram_page_1\ntap shop_cpu\n";
  const std::string script = "launch main\nadvance 1\n" + purchaseScript(GetParam(), 400) + firstPages +
                             "advance 1\n" + inspectAll() + "quit\nlaunch main\nadvance 1\n" + inspectAll();
  const auto r = harness.run(script);
  ASSERT_EQ(r.status, 0) << r.lines.back();
  const std::size_t n = watched().size();
  ASSERT_EQ(r.lines.size(), 2 * n);

  // The run must have bought in every list, or the comparison proves little.
  const auto countOf = [](const json& flags) {
    int units = 0;
    for (const json& flag : flags) units += flag.is_boolean() ? flag.get<bool>() : flag.get<int>();
    return units;
  };
  const std::vector<std::pair<std::size_t, const char*>> lists = {
      {0, "owned"}, {1, "owned"}, {1, "owned2"}, {2, "owned"}, {3, "owned"},
      {4, "owned"}, {5, "owned"}, {6, "bought"}, {8, "bought"}};
  for (const auto& [component, field] : lists) {
    EXPECT_GT(countOf(fields(r, component)[field]), 2) << watched()[component].address << "." << field;
  }

  for (std::size_t i = 0; i < n; ++i) {
    const Watched& w = watched()[i];
    SCOPED_TRACE(w.address);
    json before = stateOnly(fields(r, i));
    json after = stateOnly(fields(r, n + i));
    for (const std::string& name : w.moving) {
      before.erase(name);
      after.erase(name);
    }
    expectSame(before, after, w.address);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RestartFidelity, ::testing::Values(1u, 7u, 42u, 1234u, 99991u));

}  // namespace
}  // namespace coinrig::app
