#pragma once

// Helpers for script tests: save files written before launch and read after, and `inspect` output.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ScriptHarness.h"
#include "persistence/SnapshotRecords.h"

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

inline void writeBalance(const ScriptHarness& harness, double balance) {
  writeRecord(harness, persistence::ScoreData{balance, balance});
}

// The output line of the `index`-th command that printed, checked to have run.
inline const nlohmann::json& fields(const ScriptHarness::Result& result, std::size_t index) {
  return result.lines.at(index).at("fields");
}

}  // namespace coinrig::app
