#include "GameHost.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "GameComponents.h"
#include "SaveTransferTexts.h"
#include "coinrig/platform/Clock.h"
#include "coinrig/platform/Settings.h"
#include "persistence/SaveSet.h"
#include "nrbf/SnapshotRecords.h"
#include "shell/SaveTransfer.h"

namespace coinrig::app {

namespace fs = std::filesystem;

fs::path defaultContentDir() {
  if (const char* env = std::getenv("COINRIG_CONTENT_DIR"); env != nullptr && *env != '\0') return env;
  return COINRIG_DEFAULT_CONTENT_DIR;
}

namespace {

// The build's encoded sounds belong to the content they were made from: another content
// folder plays its own files.
fs::path encodedSoundsDir(const fs::path& contentDir) {
  if (const char* env = std::getenv("COINRIG_SOUNDS_DIR"); env != nullptr && *env != '\0') return env;
  std::error_code ec;
  if (fs::equivalent(contentDir, COINRIG_DEFAULT_CONTENT_DIR, ec)) return COINRIG_DEFAULT_SOUNDS_DIR;
  return {};
}

fs::path prepared(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  return dir;
}

const platform::DataDirectoryLock& checked(const platform::DataDirectoryLock& lock) {
  if (lock.heldElsewhere()) throw AlreadyRunning("the game is already running: " + lock.error());
  // A directory that cannot be locked stops nothing: play goes on, and the saves are tried
  // until they succeed.
  return lock;
}

std::unique_ptr<platform::SaveWriter> makeWriter(const HostOptions& options, platform::FileSystem& beneath,
                                                platform::Log& log, const fs::path& dataDir) {
  // A group, and so its journal, holds only the save set's own files.
  const std::vector<std::string>& names = persistence::saveSetNames();
  if (options.backgroundSaves) {
    return std::make_unique<platform::BackgroundSaveWriter>(beneath, log, platform::saveJournalPath(dataDir), names);
  }
  if (options.savesAfterFrame) {
    return std::make_unique<platform::DeferredSaveWriter>(beneath, log, platform::saveJournalPath(dataDir), names);
  }
  return std::make_unique<platform::ImmediateSaveWriter>(beneath, log, platform::saveJournalPath(dataDir),
                                                         std::function<void()>(), names);
}

// Which file holds each screen number: content/screens/screens.json, {"0": "boot.json", ...}.
// A map that cannot be read leaves the numbers it would have named unknown: loading one
// then fails with a log line, as a missing screen file does.
std::map<int, fs::path> screenFiles(const fs::path& contentDir, platform::Log& log) {
  const fs::path dir = contentDir / "screens";
  std::map<int, fs::path> files;
  try {
    std::ifstream in(dir / "screens.json");
    if (!in) throw std::runtime_error("cannot be read");
    const nlohmann::json map = nlohmann::json::parse(in);
    if (!map.is_object()) throw std::runtime_error("expected an object of screen numbers and files");
    for (const auto& [number, file] : map.items()) {
      std::size_t used = 0;
      const int n = std::stoi(number, &used);
      if (used != number.size() || n < 0 || !file.is_string()) throw std::runtime_error("bad entry '" + number + "'");
      files.emplace(n, dir / file.get<std::string>());
    }
  } catch (const std::exception& e) {
    log.error((dir / "screens.json").string() + ": " + e.what());
    files.clear();
  }
  return files;
}

// The desktop's libcurl where the build has it.
std::unique_ptr<platform::HttpTransport> builtInTransport([[maybe_unused]] const std::string& server) {
#ifdef COINRIG_ONLINE_CLIENT
  return platform::makeCurlTransport(server);
#else
  return nullptr;
#endif
}

}  // namespace

GameHost::GameHost(const HostOptions& options)
    : dataDir_(prepared(options.dataDir)),
      lock_(dataDir_),
      log_((checked(lock_), dataDir_ / "coinrig.log"), options.logToStderr),
      disk_(options.syncFiles),
      beneath_(options.disk != nullptr ? *options.disk : disk_),
      writer_(makeWriter(options, beneath_, log_, dataDir_)),
      files_(*writer_),
      interruptedChange_(persistence::finishInterruptedChange(files_, log_, dataDir_)),
      prefs_(files_, log_, dataDir_ / "prefs.json"),
      clock_(loop_, platform::SystemClock().localNow(), platform::localZoneOffset),
      random_(options.randomSeed),
      ads_(loop_),
      games_(loop_, files_, log_, dataDir_ / "games.json"),
      appServices_(loop_),
      resources_(options.contentDir, encodedSoundsDir(options.contentDir)) {
  if (!options.server.empty()) {
    std::unique_ptr<platform::HttpTransport> transport =
        options.onlineTransport ? options.onlineTransport(options.server) : builtInTransport(options.server);
    if (transport) {
      auto online = std::make_unique<platform::OnlineGamesService>(
          loop_, log_, platform::OnlineGamesService::Options{options.server, dataDir_, options.device},
          std::move(transport));
      online_ = online.get();
      onlineService_ = std::move(online);
      screens_ = std::make_unique<platform::OnlineServiceScreens>(ads_, *online_,
                                                                  [this](bool ours) { chooseCloudRig(ours); });
    } else {
      log_.error("This build has no online games service; playing offline");
    }
  }
  if (!screens_) screens_ = std::make_unique<platform::SimulatedServiceScreens>(ads_, games_);
  platform::GamesService& games = onlineService_ ? *onlineService_ : games_;
  platform::DeploymentSettings settings = platform::loadDeploymentSettings(
      files_, log_, options.contentDir / "settings.json", dataDir_ / "settings.json");
  services_ = std::make_unique<platform::Services>(platform::Services{
      log_, files_, prefs_, options.deviceClock != nullptr ? *options.deviceClock : clock_, random_, ads_, games, appServices_, options.platform,
      std::move(settings), dataDir_.string(), screens_.get()});
  game::registerComponents(registry_);
  runtime_ = std::make_unique<runtime::Runtime>(
      *services_, loop_, registry_, resources_,
      screenFiles(options.contentDir, log_));
  runtime_->setSkipUnchanged(options.skipUnchanged);
  input_ = std::make_unique<runtime::InputDispatch>(*runtime_);
  // A frame's saves (a purchase's balance, shop record and installed parts) land together.
  runtime_->setFrameEnd([this] {
    files_.endGroup();
    if (online_) uploadSaveIfChanged(true);
  });
  files_.reportOnlyAtFlush(options.reportSavesAtFlush);
}

GameHost::~GameHost() {
  input_.reset();
  runtime_.reset();
  if (online_) {
    files_.flush();
    uploadSaveIfChanged(false);
    online_->finish(3.0);
  }
  // The games service and the preferences write on their way out; the writer, ending last
  // of them, writes that and everything else still waiting.
}

void GameHost::launch(int screen) { runtime_->loadScreen(screen); }

void GameHost::quit() {
  asked_.reset();  // a question goes with its screen, unanswered: nothing changes
  runtime_->closeScreen();
  files_.flush();
}

void GameHost::endForExit() {
  runtime_->leaveScreenAtExit();
  // As on the way out of the destructor: what could throw here (memory running out) must not
  // keep the saves from their disk.
  try {
    games_.flush();
  } catch (...) {
  }
  files_.flush();
  if (online_) {
    uploadSaveIfChanged(false);
    online_->finish(3.0);
  }
  log_.flush();
}

bool GameHost::flushSaves() {
  games_.flush();
  return files_.flush();
}

// After purchases (a shop's file changed), at most once a minute; at the end, whatever changed.
void GameHost::uploadSaveIfChanged(bool shopsOnly) {
  constexpr platform::Ticks kCloudEvery = 60 * platform::kTicksPerSecond;
  const platform::Ticks now = loop_.now();
  if (shopsOnly && cloudCheckedAt_ != 0 && now - cloudCheckedAt_ < kCloudEvery) return;
  if (!online_->isAuthenticated() || online_->conflict()) return;
  cloudCheckedAt_ = now == 0 ? 1 : now;
  persistence::FileSet set = persistence::readSet(files_, dataDir_);
  if (set.empty()) return;
  // The balance changes every second: what moves a save up during play is the rig itself.
  persistence::FileSet rig = set;
  for (const std::string_view name : {std::string_view("score.data"), persistence::kPrefsFile, persistence::kStatsFile}) {
    if (const auto it = rig.find(name); it != rig.end()) rig.erase(it);
  }
  const std::vector<std::uint8_t> compared = persistence::writeArchive(shopsOnly ? rig : set, 0);
  if (compared == cloudSent_) return;
  cloudSent_ = compared;
  const double balance = persistence::balanceOf(set).value_or(0);
  const platform::DateTime epoch = platform::DateTime::fromCivil(1970, 1, 1);
  const std::int64_t seconds = (wallClock().utcNow().ticks - epoch.ticks) / platform::kTicksPerSecond;
  online_->uploadSave(persistence::writeArchive(set, seconds), balance, seconds * 1000);
}

void GameHost::chooseCloudRig(bool ours) {
  if (!online_) return;
  if (ours) {
    online_->keepOurs([this](std::vector<std::uint8_t> theirs) {
      std::string error;
      const std::optional<persistence::FileSet> set = persistence::readArchive(theirs, error);
      if (set && persistence::keepBackupOf(beneath_, dataDir_, *set, wallClock().localNow(), "cloud", error)) {
        log_.info("Cloud save: the other device's rig kept as a backup");
      } else {
        log_.error("Cloud save: the other device's rig was not kept as a backup: " + error);
      }
    });
    return;
  }
  // Checked whole before anything changes; the rig it replaces is kept as a backup.
  online_->takeTheirs([this](std::vector<std::uint8_t> archive) {
    std::string error;
    if (importSaveArchive(archive, error)) return true;
    log_.error("Cloud save not taken: " + error);
    return false;
  });
}

std::vector<std::uint8_t> GameHost::exportSaveArchive(std::string& error) {
  const platform::DateTime epoch = platform::DateTime::fromCivil(1970, 1, 1);
  // The device's time, which the player reads, not the script's virtual clock.
  const std::int64_t mtime = (wallClock().utcNow().ticks - epoch.ticks) / platform::kTicksPerSecond;
  // What the running game holds is on disk already, but for the statistics' last seconds.
  auto bytes = persistence::exportSet(files_, dataDir_, mtime, error);
  return bytes ? std::move(*bytes) : std::vector<std::uint8_t>();
}

game::SaveTransfer* GameHost::saveTransfer() {
  runtime::Screen* screen = runtime_->screen();
  return screen != nullptr ? dynamic_cast<game::SaveTransfer*>(screen->findComponent(game::SaveTransfer::kTypeName))
                           : nullptr;
}

bool GameHost::importSaveArchive(std::span<const std::uint8_t> archive, std::string& error) {
  const std::optional<persistence::FileSet> set = persistence::readArchive(archive, error);
  if (!set) return false;
  const bool done = replaceRunningSet(*set, "import", error);
  if (done) log_.info("Imported a save set");
  return done;
}

// The set swapped in under a running game, the current one kept as a backup (`reason`).
bool GameHost::replaceRunningSet(const persistence::FileSet& set, std::string_view reason, std::string& error) {
  const bool wasRunning = running();
  if (wasRunning) quit();  // the screen's last writes land in the old set
  // As `coinrig save import` does it, on the disk itself: a queued write would say it
  // succeeded before it had. The old set's last saves must be on disk first, or a retry
  // would later write them over the new set.
  bool done = false;
  if (!files_.flush()) {
    error = "the game's last saves are not on disk yet (is the disk full?)";
  } else {
    done = persistence::replaceSet(beneath_, log_, dataDir_, set, wallClock().localNow(), reason, error);
  }
  if (done) prefs_.reload();
  if (wasRunning) launch(1);
  return done;
}

bool GameHost::ask(AskedChange change, std::string_view incoming, std::optional<double> balance,
                   std::string_view when, const std::string& saved, std::string& error) {
  game::SaveTransfer* transfer = saveTransfer();
  if (transfer == nullptr) {
    error = "the game is not on its main screen";
    return false;
  }
  asked_ = std::move(change);
  transfer->askToReplace(incoming, balance, when, saved);
  return true;
}

bool GameHost::askImport(std::span<const std::uint8_t> archive, const std::string& name, std::string& error) {
  std::int64_t savedAt = 0;
  std::optional<persistence::FileSet> set = persistence::readArchive(archive, error, &savedAt);
  if (!set) return false;
  std::string saved;
  if (savedAt > 0) {
    // The archive's file times are UTC; the player reads the device's local time.
    const platform::DateTime epoch = platform::DateTime::fromCivil(1970, 1, 1);
    const platform::Ticks offset = wallClock().localNow().ticks - wallClock().utcNow().ticks;
    saved = platform::DateTime{epoch.ticks + savedAt * platform::kTicksPerSecond + offset}.toIso();
  }
  const std::optional<double> balance = persistence::balanceOf(*set);
  // The question names the file alone; the status line, as the player gave it.
  const std::string file = fs::path(name).filename().string();
  return ask({std::move(*set), "import", importOutcome(true, name, ""), importOutcome(false, name, "")},
             "the one in " + (file.empty() ? name : file), balance, "saved", saved, error);
}

bool GameHost::askRestore(std::size_t number, std::string& error) {
  const std::vector<persistence::BackupInfo> backups = persistence::listBackups(dataDir_);
  if (number < 1 || number > backups.size()) {
    error = "no backup " + std::to_string(number) + " (there are " + std::to_string(backups.size()) + ")";
    return false;
  }
  const persistence::BackupInfo& chosen = backups[number - 1];
  std::optional<persistence::FileSet> set = persistence::readBackup(beneath_, chosen, error);
  if (!set) {
    error = "backup " + std::to_string(number) + ": " + error;
    return false;
  }
  const std::string date = game::SaveTransfer::shortDate(chosen.made);
  const std::optional<double> balance = persistence::balanceOf(*set);
  return ask({std::move(*set), "restore", "Restored the backup of " + date, "Not restored: "},
             "the backup of " + date, balance, "kept", chosen.made, error);
}

bool GameHost::answerQuestion(bool yes, std::string& outcome) {
  if (game::SaveTransfer* transfer = saveTransfer()) transfer->closeQuestion();
  std::optional<AskedChange> change = std::exchange(asked_, std::nullopt);
  if (!change) {
    outcome.clear();
    return false;
  }
  if (!yes) {
    outcome = "Nothing changed: your rig is as it was";
    return false;
  }
  std::string error;
  if (!replaceRunningSet(change->set, change->reason, error)) {
    outcome = change->failed + error;
    return false;
  }
  log_.info(change->done);
  outcome = change->done;
  return true;
}

bool GameHost::answerSaveRequest(bool* changed) {
  if (changed != nullptr) *changed = false;
  game::SaveTransfer* transfer = saveTransfer();
  if (transfer == nullptr) return false;
  const std::string& request = transfer->pendingRequest();
  std::string outcome;
  if (request == "import_confirm" || request == "import_cancel") {
    const bool yes = transfer->takeRequest() == "import_confirm";
    const bool swapped = answerQuestion(yes, outcome);
    if (changed != nullptr) *changed = swapped;
  } else if (request.starts_with("restore ")) {
    const std::string number = transfer->takeRequest().substr(8);
    std::size_t n = 0;
    const auto [end, failed] = std::from_chars(number.data(), number.data() + number.size(), n);
    std::string error;
    if (failed != std::errc() || end != number.data() + number.size()) {
      outcome = "Not restored: no backup " + number;
    } else if (!askRestore(n, error)) {
      outcome = "Not restored: " + error;
    }
  } else {
    return false;
  }
  // The screen may have started again on the new set: its own status line.
  if (game::SaveTransfer* shown = saveTransfer(); shown != nullptr && !outcome.empty()) shown->showStatus(outcome);
  return true;
}

}  // namespace coinrig::app
