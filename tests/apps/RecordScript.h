#pragma once

// Helpers for script tests: save files written before launch, and reading `inspect` output.

#include <fstream>
#include <string>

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

inline void writeBalance(const ScriptHarness& harness, double balance) {
  writeRecord(harness, persistence::ScoreData{balance, balance});
}

// The output line of the `index`-th command that printed, checked to have run.
inline const nlohmann::json& fields(const ScriptHarness::Result& result, std::size_t index) {
  return result.lines.at(index).at("fields");
}

}  // namespace coinrig::app
