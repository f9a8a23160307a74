#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "coinrig/platform/Identity.h"

namespace coinrig::app {

struct ScriptOptions {
  std::optional<std::filesystem::path> dataDir;  // none: a new temporary one, printed first
  std::filesystem::path contentDir;
  platform::PlatformId platform = platform::PlatformId::Android;
  int fps = 60;
  bool verbose = false;  // log lines also to standard error
  bool syncFiles = true;
};

// Runs `coinrig script` commands from `in`, printing one JSON object per line to `out`.
// Returns the exit status: 0 at the end of the commands, 1 after a failed command.
int runScript(std::istream& in, std::ostream& out, const ScriptOptions& options);

}  // namespace coinrig::app
