#pragma once

// Helpers for script tests: save files written before launch and read after, and `inspect` output.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ScriptHarness.h"
#include "nrbf/SnapshotRecords.h"

namespace coinrig::app {

// Writes `record` as its save file into the harness's data directory.
template <class R>
void writeRecord(const ScriptHarness& harness, const R& record) {
  const auto bytes = persistence::encodeRecord(record);
  std::string name(R::kFileName);
  std::ofstream out(harness.dir() / name.substr(1), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The record a save file of the data directory holds now.
template <class R>
std::optional<R> readRecord(const ScriptHarness& harness) {
  std::ifstream in(harness.dir() / std::string(R::kFileName).substr(1), std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return persistence::decodeRecord<R>(bytes).record;
}

// Writes the preference store as the game keeps it.
inline void writePrefs(const ScriptHarness& harness, const nlohmann::json& prefs) {
  std::ofstream(harness.dir() / "prefs.json") << prefs.dump();
}

inline void writeBalance(const ScriptHarness& harness, double balance) {
  writeRecord(harness, persistence::ScoreData{balance, balance});
}

// The fields of the `occurrence`-th `inspect COMPONENT` output.
inline const nlohmann::json& fields(const ScriptHarness::Result& result, std::string_view component,
                                    std::size_t occurrence = 0) {
  return result.out("inspect " + std::string(component), occurrence).at("fields");
}
inline const nlohmann::json& fields(const ScriptHarness::Result& result, const Printed& printed) {
  return result[printed].at("fields");
}
// Outputs are found by their command, never by their place.
const nlohmann::json& fields(const ScriptHarness::Result&, std::size_t) = delete;

}  // namespace coinrig::app
