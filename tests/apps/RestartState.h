#pragma once

// What a restart must rebuild, and how to compare `inspect` output taken before a quit with
// the same taken after the next launch. Shared by the restart-fidelity test of the shops and
// the soak test.

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace coinrig::app {

// One list of shop buttons, and the taps that bring it on screen.
struct ShopList {
  const char* tab;
  const char* page;  // nullptr: the shop has one page
  const char* prefix;
  int count;
  std::set<int> oneTime;  // rows that go away once bought
  bool allOneTime = false;
};

inline const std::vector<ShopList>& shopLists() {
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

// The components whose state a restart must rebuild, and the fields of each that move on
// their own (heat, balance, animations that follow the heat) or hold the record read at
// activation, which is absent on a first launch.
struct Watched {
  const char* address;
  std::set<std::string> moving;
};

inline const std::vector<Watched>& watched() {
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

// `inspect` of every watched component, in the order of `watched()`.
inline std::string inspectAll() {
  std::string script;
  for (const Watched& w : watched()) script += std::string("inspect ") + w.address + "\n";
  return script;
}

// Floats rebuilt at activation may differ in their last bits from the same values reached
// one purchase at a time (one power instead of repeated products, sums in another order).
inline bool closeEnough(double a, double b) {
  return std::fabs(a - b) <= 1e-5 * std::max(std::fabs(a), std::fabs(b)) + 1e-6;
}

// What the screen shows (pictures, animations, label texts, whether an element is shown)
// follows the rules of each component's display, some of which differ on purpose between a
// purchase and a restore; only the state itself must come back. An element reference keeps
// its name, so a destroyed row (null) still counts.
inline nlohmann::json stateOnly(const nlohmann::json& value) {
  using nlohmann::json;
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

// Every place where `after` differs from `before`, one sentence each, under `path`.
inline void differences(const nlohmann::json& before, const nlohmann::json& after, const std::string& path,
                        std::vector<std::string>& out) {
  if (before.is_number() && after.is_number()) {
    if (!closeEnough(before.get<double>(), after.get<double>())) {
      out.push_back(path + ": " + before.dump() + " before the restart, " + after.dump() + " after");
    }
    return;
  }
  if (before.type() != after.type() || before.size() != after.size()) {
    out.push_back(path + ": " + before.dump().substr(0, 300) + " before the restart, " +
                  after.dump().substr(0, 300) + " after");
    return;
  }
  if (before.is_object()) {
    for (const auto& [key, value] : before.items()) {
      if (!after.contains(key)) {
        out.push_back(path + "." + key + " is gone after the restart");
        continue;
      }
      differences(value, after.at(key), path + "." + key, out);
    }
  } else if (before.is_array()) {
    for (std::size_t i = 0; i < before.size(); ++i) {
      differences(before[i], after[i], path + "[" + std::to_string(i) + "]", out);
    }
  } else if (before != after) {
    out.push_back(path + ": " + before.dump() + " before the restart, " + after.dump() + " after");
  }
}

// The differences between the fields of watched component `w` before a restart and after,
// leaving out what shows and what moves on its own.
inline std::vector<std::string> restartDifferences(const Watched& w, const nlohmann::json& beforeFields,
                                                   const nlohmann::json& afterFields) {
  nlohmann::json before = stateOnly(beforeFields);
  nlohmann::json after = stateOnly(afterFields);
  for (const std::string& name : w.moving) {
    before.erase(name);
    after.erase(name);
  }
  std::vector<std::string> out;
  differences(before, after, w.address, out);
  return out;
}

}  // namespace coinrig::app
