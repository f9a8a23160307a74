#pragma once

// What the statistics panel's status line says after an export or an import: the same words
// in the window and in the page, whichever way the archive came or went.

#include <string>
#include <string_view>

namespace coinrig::app {

// `where` is the archive's file, or the download's name.
inline std::string savedTo(std::string_view where) { return "Saved to " + std::string(where); }
inline std::string notExported(std::string_view error) { return "Not exported: " + std::string(error); }
// `archive` names the file the player dropped or picked.
inline std::string importOutcome(bool imported, std::string_view archive, std::string_view error) {
  return imported ? "Imported " + std::string(archive) : "Not imported: " + std::string(error);
}

}  // namespace coinrig::app
