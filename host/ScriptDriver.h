#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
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
  std::string server;    // the games service's server; empty: the local stand-in
  // The script is the process's last work (`coinrig script`): at its end the game ends as the
  // process does (GameHost::endForExit), and in a release build the session's memory is left
  // to the operating system.
  bool endsProcess = false;
};

class Driver;

// One game driven one command at a time, for tests that choose the next command from what
// the last one printed (the soak test's monkey). `runScript` is a loop over `run`.
class ScriptSession {
 public:
  // Throws std::runtime_error when no temporary data directory can be made.
  ScriptSession(ScriptOptions options, std::ostream& out);
  ~ScriptSession();
  ScriptSession(const ScriptSession&) = delete;
  ScriptSession& operator=(const ScriptSession&) = delete;

  // Runs one command line (blank and `#` lines do nothing). False after a failed command,
  // whose {"error": ..., "line": lineNumber} has gone to `out`.
  bool run(const std::string& line, int lineNumber = 0);
  // The game's end for the process's exit (GameHost::endForExit); the session is then only
  // destroyed, or left.
  void endForExit();

 private:
  ScriptOptions options_;
  std::ostream& out_;
  std::unique_ptr<Driver> driver_;
};

class GameHost;

// One command on a game that runs elsewhere and keeps its own time (the page's
// `window.coinrig`): the JSON object `coinrig script` prints for it, or {"error", "line": 0}.
// Only the commands that read, `tap`, `ads` and `games` are offered.
std::string runOnHost(GameHost& host, const std::string& line);

// Runs `coinrig script` commands from `in`, printing one JSON object per line to `out`.
// Returns the exit status: 0 at the end of the commands, 1 after a failed command.
int runScript(std::istream& in, std::ostream& out, const ScriptOptions& options);

}  // namespace coinrig::app
