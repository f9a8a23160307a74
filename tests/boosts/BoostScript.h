#pragma once

// Helpers for the boost tests: save files and preferences written before a launch, clock
// stamps, and reading the output of a run.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "RecordScript.h"
#include "coinrig/platform/Time.h"
#include "nrbf/SnapshotRecords.h"

namespace coinrig::app {

// Four units of the 5-coin module in the first memory shop: 20 coins a second, which at the
// starting offline share of 10 % pays exactly 2 coins per second away.
inline void writeTwoCoinsPerSecondOffline(const ScriptHarness& harness) {
  persistence::RAMShopOneData ram;
  ram.owned = persistence::Int32Array(50, 0);
  ram.bought = persistence::BoolArray(50, false);
  (*ram.owned)[22] = 4;
  (*ram.bought)[22] = true;
  writeRecord(harness, ram);
}

// What "lastOn" holds for a local date-time.
inline std::int32_t stampOf(platform::DateTime when) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(when.ticks / platform::kTicksPerSecond));
}

// The log lines of a `log` output line that start with `prefix`.
inline std::vector<std::string> linesStarting(const nlohmann::json& logLine, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& line : logLine.at("log")) {
    const auto text = line.get<std::string>();
    if (text.rfind(prefix, 0) == 0) out.push_back(text);
  }
  return out;
}

}  // namespace coinrig::app
