#pragma once

// `coinrig save show` and `coinrig save check`: for a player whose game will not load, and for
// whoever helps them. Both print JSON, one object a line, and never change a file.

#include <filesystem>
#include <iosfwd>

namespace coinrig::app {

// Prints the save file at `file` (any name: a ".corrupt" file kept aside works too) as
// {"class": ..., "members": {...}} and returns 0, with "note" when it was read leniently
// as the .NET runtime reads it (as `saveCheck` reports it); when it cannot be read or decoded, prints
// {"file": ..., "error": reason} and returns 1.
int saveShow(const std::filesystem::path& file, std::ostream& out);

// Prints one line per save file of the data directory `dir`, in the game's order:
// {"file": path, "class": ..., "status": "ok" | "missing" | "other class" | "error"}, with
// "found" naming the class of another record and "error" the reason for damage. Returns 1 when
// any file is damaged or unreadable, or `dir` is no directory; 0 otherwise.
int saveCheck(const std::filesystem::path& dir, std::ostream& out);

}  // namespace coinrig::app
