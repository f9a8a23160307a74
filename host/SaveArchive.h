#pragma once

// `coinrig save export/import/backups/restore`: the player's whole save set moved as one
// archive (POSIX ustar), and the daily backups brought back. Each prints one JSON line:
// what it did, or {"error": reason} with exit status 1 when it refuses; a refused command
// changes nothing.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "coinrig/platform/FileSystem.h"
#include "persistence/SaveSet.h"

namespace coinrig::app {

// Seconds since 1970, UTC: the archive headers' time.
std::int64_t unixNow();

// The set in `dir` while a running game may be saving into it: read until two reads in a row
// find the same bytes with no group of saves ("saves.journal") under way before, between or
// after them, so that a purchase is in the set whole or not at all. Nothing, with `error`,
// when the game kept saving for `patienceSeconds`.
std::optional<persistence::FileSet> readSteadySet(platform::FileSystem& files, const std::filesystem::path& dir,
                                                  double patienceSeconds, std::string& error);

int saveExport(const std::filesystem::path& archive, const std::filesystem::path& dir, std::ostream& out);
int saveImport(const std::filesystem::path& archive, const std::filesystem::path& dir, std::ostream& out);
int saveBackups(const std::filesystem::path& dir, std::ostream& out);
int saveRestore(const std::string& number, const std::filesystem::path& dir, std::ostream& out);

}  // namespace coinrig::app
