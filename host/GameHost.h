#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "coinrig/platform/Ads.h"
#include "coinrig/platform/Clock.h"
#include "coinrig/platform/FileSystem.h"
#include "coinrig/platform/Games.h"
#include "coinrig/platform/Identity.h"
#include "coinrig/platform/Log.h"
#include "coinrig/platform/OnlineGames.h"
#include "coinrig/platform/Preferences.h"
#include "coinrig/platform/Random.h"
#include "coinrig/platform/SaveWriter.h"
#include "coinrig/platform/ServiceScreens.h"
#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Input.h"
#include "coinrig/runtime/Registry.h"
#include "coinrig/runtime/Resources.h"
#include "coinrig/runtime/Runtime.h"
#include "persistence/SaveSet.h"

namespace coinrig::game {
class SaveTransfer;
}

namespace coinrig::app {

struct HostOptions {
  std::filesystem::path dataDir;
  std::filesystem::path contentDir;
  platform::PlatformId platform = platform::PlatformId::Android;
  bool logToStderr = true;
  bool syncFiles = true;
  std::uint64_t randomSeed = 1;
  // Off: every refresh is done in full even where nothing it shows changes (see Runtime).
  bool skipUnchanged = true;
  // The wall clock the game reads for dates and UTC times: the device's in the window and
  // the browser. None: a virtual clock that moves with the frame loop and only when told
  // (`clock()`, what `coinrig script` uses). Must outlive the host.
  platform::Clock* deviceClock = nullptr;
  // The files beneath the save writer; none: the real disk (tests put a faulty one here).
  platform::FileSystem* disk = nullptr;
  // Save log lines only at a flush, so that where they appear does not depend on the
  // writer's thread (`coinrig script`).
  bool reportSavesAtFlush = false;
  // False: the saves are written on the game's thread at the end of each frame, as on a
  // platform without threads (the browser), instead of on a thread of their own.
#ifdef __EMSCRIPTEN__
  bool backgroundSaves = false;  // the WebAssembly build has no threads
#else
  bool backgroundSaves = true;
#endif
  // With backgroundSaves off: the frame's saves wait for a task of the page's own right
  // after it (platform::DeferredSaveWriter, `deferredSaves()`), not written inside the frame.
  bool savesAfterFrame = false;
  // The games service's server ("http://127.0.0.1:8080"); empty: the local stand-in.
  std::string server = {};
  // The name this device's cloud saves carry.
  std::string device = "desktop";
  // How the online games service reaches `server`; none: libcurl, where the build has it.
  std::function<std::unique_ptr<platform::HttpTransport>(const std::string& server)> onlineTransport = {};
};

// Another game process has the data directory: this one must not touch its files.
struct AlreadyRunning : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The whole game on simulated platform services, for the window and for `coinrig script`:
// the same screens, components, save files and preference store either way.
class GameHost {
 public:
  explicit GameHost(const HostOptions& options);
  ~GameHost();

  runtime::Runtime& runtime() { return *runtime_; }
  const runtime::Runtime& runtime() const { return *runtime_; }
  runtime::FrameLoop& loop() { return loop_; }
  // The script's virtual clock; the game reads `wallClock()`, which is this one unless a
  // device clock was given.
  runtime::VirtualWallClock& clock() { return clock_; }
  const platform::Clock& wallClock() const { return services_->clock; }
  // Where every frontend hands the pointer (interface units).
  runtime::InputDispatch& input() { return *input_; }
  platform::AppLog& log() { return log_; }
  platform::SimulatedAdService& ads() { return ads_; }
  platform::SimulatedGamesService& games() { return games_; }
  // The games service on a server, when one was given; null otherwise.
  platform::OnlineGamesService* online() { return online_; }
  platform::PreferenceStore& prefs() { return prefs_; }
  // The game's files: saves queue here and are written off the frame (see SaveWriter).
  platform::FileSystem& files() { return files_; }
  platform::SaveWriter& saves() { return files_; }
  // The writer when it waits for the page's task after the frame (savesAfterFrame), else null.
  platform::DeferredSaveWriter* deferredSaves() { return dynamic_cast<platform::DeferredSaveWriter*>(&files_); }
  const std::filesystem::path& dataDir() const { return dataDir_; }

  // Starts the game on a screen (0 the opening screen, 1 the main screen).
  void launch(int screen);
  // Ends the screen and writes what it saved.
  void quit();
  // Writes everything waiting now, the games service's best scores included, and syncs it:
  // for the window losing focus or the page being hidden. True when all of it is on disk.
  bool flushSaves();
  // The end of the process: what the destructor does that writes, in its order (the screen's
  // components end and save, the games service reports, every save is written and synced, the
  // log stores the count of a repeating line), but nothing is freed. The host is then only
  // destroyed, or left to the operating system with the process (`coinrig script` in a
  // release build: freeing the element tree's 8,500 blocks was a tenth of a headless launch).
  void endForExit();
  bool running() const { return runtime_->screen() != nullptr; }

  // The save set as one archive (POSIX ustar) for the player to keep or move: the window's
  // export, the browser's download. Empty with `error` when there is nothing sound to export.
  std::vector<std::uint8_t> exportSaveArchive(std::string& error);
  // Checks an archive whole and, when every file is sound, swaps its set in (the current one
  // kept as a backup) and starts the main screen again on it: the window's dropped file, the
  // browser's upload. False with `error`, having changed nothing.
  bool importSaveArchive(std::span<const std::uint8_t> archive, std::string& error);
  // The player's choice in a cloud save conflict: this device's rig (the other one kept as a
  // backup) or the other's (checked whole, then swapped in, this one kept as a backup).
  void chooseCloudRig(bool ours);
  // The save set to the cloud now when it changed: the page being hidden or closed.
  void uploadCloudSave() {
    if (online_) uploadSaveIfChanged(false);
  }
  // The shown screen's export and import controls, whose requests the front end answers;
  // null when the screen has none.
  game::SaveTransfer* saveTransfer();

  // The question before a set replaces the player's: an archive the player dropped or picked
  // (`name`, the file), checked whole, then kept while the screen asks "Replace this rig
  // ...?". False with `error` when it is refused (nothing asked, nothing changed).
  bool askImport(std::span<const std::uint8_t> archive, const std::string& name, std::string& error);
  // The same for backup `number` (1 the newest), checked whole as an import is.
  bool askRestore(std::size_t number, std::string& error);
  // The player's answer: yes swaps the asked set in as importSaveArchive does (the current
  // one kept as a backup), no drops it. True when the set changed; `outcome` is what the
  // panel's status line says.
  bool answerQuestion(bool yes, std::string& outcome);
  // The requests of the save controls that the host answers itself: a backup's restore (the
  // question asked) and the question's answers, with the outcome on the status line. True
  // when one was taken; `changed`: the set was swapped (the page stores it). The front end
  // takes what is left (export, import, its own).
  bool answerSaveRequest(bool* changed = nullptr);

 private:
  std::filesystem::path dataDir_;
  platform::DataDirectoryLock lock_;
  runtime::FrameLoop loop_;
  platform::AppLog log_;
  platform::RealFileSystem disk_;
  platform::FileSystem& beneath_;  // the disk beneath the writer (options.disk, or disk_)
  std::unique_ptr<platform::SaveWriter> writer_;
  platform::SaveWriter& files_;  // *writer_
  // A swap of the save set that a crash interrupted is finished (or dropped) before anything
  // reads the set, the preferences first.
  bool interruptedChange_;
  platform::FilePreferenceStore prefs_;
  runtime::VirtualWallClock clock_;
  platform::SeededRandom random_;
  platform::SimulatedAdService ads_;
  platform::SimulatedGamesService games_;
  platform::SimulatedAppServices appServices_;
  std::unique_ptr<platform::GamesService> onlineService_;
  platform::OnlineGamesService* online_ = nullptr;
  std::unique_ptr<platform::ServiceScreens> screens_;
  // The cloud save: when it was last looked at (the loop's time) and what went up last.
  void uploadSaveIfChanged(bool shopsOnly);
  platform::Ticks cloudCheckedAt_ = 0;
  std::vector<std::uint8_t> cloudSent_;
  std::unique_ptr<platform::Services> services_;
  runtime::ComponentRegistry registry_;
  runtime::Resources resources_;
  std::unique_ptr<runtime::Runtime> runtime_;
  std::unique_ptr<runtime::InputDispatch> input_;
  // A set checked and waiting for the player's answer, until it comes or the screen ends.
  struct AskedChange {
    persistence::FileSet set;
    std::string reason;  // the kept backup's: "import", "restore"
    std::string done;    // the status line once it is in
    std::string failed;  // before the reason it failed for
  };
  std::optional<AskedChange> asked_;
  bool ask(AskedChange change, std::string_view incoming, std::optional<double> balance, std::string_view when,
           const std::string& saved, std::string& error);
  bool replaceRunningSet(const persistence::FileSet& set, std::string_view reason, std::string& error);
};

// content/ beside the executable's source tree, or COINRIG_CONTENT_DIR.
std::filesystem::path defaultContentDir();

}  // namespace coinrig::app
