#pragma once

// `coinrig save export/import/backups/restore`: the player's whole save set moved as one
// archive (POSIX ustar), and the daily backups brought back. Each prints one JSON line:
// what it did, or {"error": reason} with exit status 1 when it refuses; a refused command
// changes nothing.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>

namespace coinrig::app {

// Seconds since 1970, UTC: the archive headers' time.
std::int64_t unixNow();

int saveExport(const std::filesystem::path& archive, const std::filesystem::path& dir, std::ostream& out);
int saveImport(const std::filesystem::path& archive, const std::filesystem::path& dir, std::ostream& out);
int saveBackups(const std::filesystem::path& dir, std::ostream& out);
int saveRestore(const std::string& number, const std::filesystem::path& dir, std::ostream& out);

}  // namespace coinrig::app
