// coinrig: the desktop game, the headless script driver and the save-file tools.

#include <fstream>
#include <iostream>

#include <CLI/CLI.hpp>

#include "GameHost.h"
#include "SaveArchive.h"
#include "WindowModule.h"
#include "SaveTools.h"
#include "ScriptDriver.h"

namespace {

using coinrig::app::ScriptOptions;

// Takes the script from standard input when the name is empty or "-", so `coinrig script` and
// `coinrig script -` behave alike. The returned status becomes the process's exit status.
int runScriptCommand(const ScriptOptions& options, const std::string& file) {
  if (file.empty() || file == "-") return coinrig::app::runScript(std::cin, std::cout, options);
  std::ifstream in(file);
  if (!in) {
    // The failure goes to standard output as one JSON object on a line, the form runScript answers
    // in, so a program reading the output needs one parser only. The status 1 is also the one
    // runScript gives for a failed command.
    std::cout << R"({"error": "cannot read the script file", "line": 0})" << '\n';
    return 1;
  }
  return coinrig::app::runScript(in, std::cout, options);
}

// Works in three steps: bind options to local variables, parse, then dispatch on the subcommand
// that was given. CLI11 keeps references to these locals and writes into them while parsing, so
// they have to live at least until CLI11_PARSE and hold nothing but their defaults before it.
int run(int argc, char** argv) {
  CLI::App app{"Coin Rig: build a mining rig, one part at a time."};
  app.set_version_flag("--version", "coinrig " COINRIG_VERSION);
  // Zero subcommands is allowed because a bare `coinrig` opens the window.
  app.require_subcommand(0, 1);

  ScriptOptions script;
  script.contentDir = coinrig::app::defaultContentDir();
  std::string dataDir;
  std::string platformName = "android";
  std::string file;
  CLI::App* scriptCommand = app.add_subcommand("script", "Play headless from a command script");
  scriptCommand->add_option("--data-dir", dataDir, "Persistent data directory (default: a new temporary one)");
  scriptCommand->add_option("--platform", platformName, "android, ios or other")
      ->check(CLI::IsMember({"android", "ios", "other"}));
  scriptCommand->add_option("--fps", script.fps, "Frames per second of the virtual frame loop");
  scriptCommand->add_option("--content", script.contentDir, "The content directory");
  scriptCommand->add_flag("--verbose", script.verbose, "Also write log lines to standard error");
  scriptCommand->add_option("--server", script.server, "Sign in, rank and save at this coinrig-server (URL)");
  // The flag is phrased negatively while ScriptOptions stores the positive, so it lands in a local
  // first and is inverted after the parse.
  bool noSync = false;
  scriptCommand->add_flag("--no-sync", noSync,
                          "Write files without syncing them to the disk (benchmarks and quick runs)");
  scriptCommand->add_option("FILE", file, "Script file; standard input when absent or -");

  std::string saveFile;
  // Shared by the five subcommands that take DIR. That works because `save` demands exactly one
  // subcommand, so a single run fills it at most once.
  std::string saveDir;
  CLI::App* saveCommand = app.add_subcommand("save", "Look into, export, import and restore the save files");
  saveCommand->require_subcommand(1);
  CLI::App* saveShowCommand = saveCommand->add_subcommand("show", "Print a save file as JSON");
  saveShowCommand->add_option("FILE", saveFile, "The save file")->required();
  CLI::App* saveCheckCommand =
      saveCommand->add_subcommand("check", "Check the thirteen save files, one JSON line each");
  saveCheckCommand->add_option("DIR", saveDir, "Data directory (default: the per-user one)");
  std::string archiveFile;
  // Kept as text: the parser accepts any string here, and saveRestore receives it as typed.
  std::string backupNumber;
  CLI::App* saveExportCommand =
      saveCommand->add_subcommand("export", "Write the save files and preferences to one archive (POSIX tar)");
  saveExportCommand->add_option("FILE", archiveFile, "The archive to write")->required();
  saveExportCommand->add_option("DIR", saveDir, "Data directory (default: the per-user one)");
  CLI::App* saveImportCommand = saveCommand->add_subcommand(
      "import", "Check an archive and, when every file in it is sound, swap its set in (the old set is kept as a backup)");
  saveImportCommand->add_option("FILE", archiveFile, "The archive to read")->required();
  saveImportCommand->add_option("DIR", saveDir, "Data directory (default: the per-user one)");
  CLI::App* saveBackupsCommand = saveCommand->add_subcommand("backups", "List the backups of the save set, newest first");
  saveBackupsCommand->add_option("DIR", saveDir, "Data directory (default: the per-user one)");
  CLI::App* saveRestoreCommand = saveCommand->add_subcommand(
      "restore", "Bring backup N back (the current set becomes a backup first)");
  saveRestoreCommand->add_option("N", backupNumber, "The backup's number in `coinrig save backups`")->required();
  saveRestoreCommand->add_option("DIR", saveDir, "Data directory (default: the per-user one)");

  // No subcommand: the window.
  std::string windowDataDir;
  std::string windowPlatform = "android";
  // Copied before the parse, so the window starts from the same default as the script, and a
  // `--content` given to one of them does not reach the other.
  std::string contentDir = script.contentDir.string();
  std::string screenshotFile;
  double screenshotAfter = 0;
  bool windowMain = false;
  bool windowVerbose = false;
  std::string windowServer;
  bool windowMuted = false;
  // These belong to the program itself, not to `script`, though several names are the same.
  // Position decides: `coinrig --data-dir X script` fills windowDataDir, and the script still runs
  // in a temporary directory, while `coinrig script --data-dir X` fills dataDir.
  app.add_option("--data-dir", windowDataDir, "Persistent data directory (default: the per-user one)");
  app.add_option("--platform", windowPlatform, "android, ios or other")
      ->check(CLI::IsMember({"android", "ios", "other"}));
  app.add_option("--content", contentDir, "The content directory");
  CLI::Option* shot = app.add_option("--screenshot", screenshotFile, "Save a PNG of the window, then quit");
  app.add_option("--after", screenshotAfter, "Seconds of play before the screenshot")->needs(shot)
      ->check(CLI::NonNegativeNumber);
  app.add_flag("--main", windowMain, "Start on the main screen, skipping the opening screen");
  app.add_flag("--no-sound", windowMuted, "Open no audio device");
  app.add_flag("--verbose", windowVerbose, "Also write log lines to standard error");
  app.add_option("--server", windowServer, "Sign in, rank and save at this coinrig-server (URL)");

  // On a bad command line, and also for --help and --version, this macro prints and returns from
  // run. Everything below can rely on the checks declared above.
  CLI11_PARSE(app, argc, argv);

  if (scriptCommand->parsed()) {
    // Left unset when no directory was given, since an absent value is what asks the driver for a
    // temporary one. An empty path would count as a value.
    if (!dataDir.empty()) script.dataDir = dataDir;
    script.syncFiles = !noSync;
    script.endsProcess = true;
    // parsePlatformId's result is dereferenced without a test, which relies on the option's
    // IsMember list. A name added to that list must also be one parsePlatformId knows.
    script.platform = *coinrig::platform::parsePlatformId(platformName);
    return runScriptCommand(script, file);
  }
  // Comes before the directory is worked out because it reads one named file and needs no data
  // directory.
  if (saveShowCommand->parsed()) return coinrig::app::saveShow(saveFile, std::cout);
  const std::filesystem::path dir = saveDir.empty() ? coinrig::platform::defaultDataDirectory()
                                                    : std::filesystem::path(saveDir);
  if (saveCheckCommand->parsed()) return coinrig::app::saveCheck(dir, std::cout);
  if (saveExportCommand->parsed()) return coinrig::app::saveExport(archiveFile, dir, std::cout);
  if (saveImportCommand->parsed()) return coinrig::app::saveImport(archiveFile, dir, std::cout);
  if (saveBackupsCommand->parsed()) return coinrig::app::saveBackups(dir, std::cout);
  if (saveRestoreCommand->parsed()) return coinrig::app::saveRestore(backupNumber, dir, std::cout);
  std::string error;
  // Asked for only after the script and save commands have returned, so those do not depend on a
  // window being available.
  const coinrig::app::WindowFunctions* functions = coinrig::app::windowFunctions(error);
  if (functions == nullptr) {
    std::cerr << "coinrig: " << error << "; play headless with `coinrig script` (see docs/scripting.md)\n";
    return 1;
  }
  coinrig::app::WindowOptions window;
  window.host.dataDir = windowDataDir.empty() ? coinrig::platform::defaultDataDirectory()
                                              : std::filesystem::path(windowDataDir);
  window.host.contentDir = contentDir;
  window.host.platform = *coinrig::platform::parsePlatformId(windowPlatform);
  window.host.logToStderr = windowVerbose;
  window.host.server = windowServer;
  window.startScreen = windowMain ? 1 : 0;
  window.sound = !windowMuted;
  // Without --screenshot both fields keep the defaults of WindowOptions. An --after alone never
  // gets this far, as the option needs --screenshot.
  if (!screenshotFile.empty()) {
    window.screenshot = screenshotFile;
    window.screenshotAfter = screenshotAfter;
  }
  return functions->runWindow(window, std::cerr);
}

}  // namespace

// Whatever escapes (out of memory, a file-system error) ends the program with a message and
// a failure status rather than an abort.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "coinrig: " << e.what() << '\n';
  } catch (...) {
    std::cerr << "coinrig: unknown error\n";
  }
  // Reached only from the two handlers, as a normal run returns its own status inside the try.
  return 1;
}
