#include "SaveArchive.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <thread>
#include <iterator>
#include <string_view>
#include <ostream>

#include <nlohmann/json.hpp>

#include "coinrig/platform/Clock.h"
#include "coinrig/platform/FileSystem.h"
#include "coinrig/platform/Log.h"
#include "coinrig/platform/SaveWriter.h"
#include "persistence/SaveSet.h"

namespace coinrig::app {

namespace {

namespace fs = std::filesystem;
using Line = nlohmann::ordered_json;
using persistence::FileSet;
using persistence::readSet;

// How long an export waits for a running game to finish a round of saves.
constexpr double kSteadyReadSeconds = 2;

void print(std::ostream& out, const Line& line) {
  out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

int refuse(std::ostream& out, const std::string& reason) {
  print(out, Line{{"error", reason}});
  return 1;
}

Line names(const FileSet& set) {
  Line list = Line::array();
  for (const std::string& name : persistence::saveSetNames()) {
    if (set.contains(name)) list.push_back(name);
  }
  return list;
}

// What every command does first: take the data directory's lock, as a game does, and
// finish or drop a change a crash interrupted, logged in the game's own log. While a game
// holds the directory the change is its own to finish, and the set is its to write.
struct DataDir {
  explicit DataDir(const fs::path& dir) : path(dir), lock(dir), log(dir / "coinrig.log", false) {
    std::error_code ec;
    if (busy() || !fs::is_directory(dir, ec)) return;
    persistence::finishInterruptedChange(files, log, dir, &unfinished);
    // A purchase cut short is part of the set, as the next start would find it.
    if (unfinished.empty()) {
      platform::finishSaveJournal(files, log, platform::saveJournalPath(dir), persistence::saveSetNames(), unfinished);
    }
  }
  // Another process (a running game, another command) has the directory.
  bool busy() const { return lock.heldElsewhere(); }
  // Why `what` may not replace the set now: a game beside the swap would save its own state
  // over the new files at its next save, or mix the two sets.
  std::string busyReason(std::string_view what) const {
    std::string reason = "cannot ";
    reason += what;
    reason += " while " + lock.error() + ": close the game and try again";
    return reason;
  }
  fs::path path;
  // Why a change or a save that a stop cut short is still not finished, when it is not.
  std::string unfinished;
  platform::DataDirectoryLock lock;
  platform::RealFileSystem files;
  platform::AppLog log;
};

bool isDirectory(const fs::path& dir) {
  std::error_code ec;
  return fs::is_directory(dir, ec);
}

// Whether `path` lies in `dir` or beneath it, links and dot names resolved.
bool inside(const fs::path& path, const fs::path& dir) {
  std::error_code ec;
  const fs::path where = fs::weakly_canonical(fs::absolute(path, ec), ec);
  const fs::path root = fs::weakly_canonical(fs::absolute(dir, ec), ec);
  if (ec) return false;
  const auto [rootEnd, whereAt] = std::mismatch(root.begin(), root.end(), where.begin(), where.end());
  return rootEnd == root.end() || (std::next(rootEnd) == root.end() && rootEnd->empty());
}

}  // namespace

std::optional<FileSet> readSteadySet(platform::FileSystem& files, const fs::path& dir, double patienceSeconds,
                                     std::string& error) {
  const fs::path journal = platform::saveJournalPath(dir);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(patienceSeconds);
  while (true) {
    if (!files.exists(journal)) {
      FileSet first = readSet(files, dir, &error);
      if (!error.empty()) return std::nullopt;
      const bool steady = !files.exists(journal) && readSet(files, dir, &error) == first && !files.exists(journal);
      if (!error.empty()) return std::nullopt;
      if (steady) return first;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      error = "the running game kept saving while the set was read: try again";
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::int64_t unixNow() {
  const platform::DateTime epoch = platform::DateTime::fromCivil(1970, 1, 1);
  return (platform::SystemClock().utcNow().ticks - epoch.ticks) / platform::kTicksPerSecond;
}

int saveExport(const fs::path& archive, const fs::path& dir, std::ostream& out) {
  if (!isDirectory(dir)) return refuse(out, "no such directory: " + dir.string());
  // The archive would replace one of the player's files, or land among them.
  if (inside(archive, dir)) {
    return refuse(out, "cannot export into the data directory " + dir.string() + ": choose a file outside it");
  }
  DataDir data(dir);
  if (!data.unfinished.empty()) return refuse(out, "cannot export: " + data.unfinished);
  std::string error;
  // A running game may be writing a purchase's files while they are read.
  const std::optional<FileSet> set =
      data.busy() ? readSteadySet(data.files, dir, kSteadyReadSeconds, error) : persistence::readSet(data.files, dir, &error);
  if (!set || !error.empty()) return refuse(out, error);
  const auto bytes = persistence::exportSet(*set, dir, unixNow(), error);
  if (!bytes) return refuse(out, error);
  if (!data.files.writeAtomic(archive, *bytes, error)) return refuse(out, error);
  print(out, Line{{"exported", archive.string()}, {"files", names(*set)}});
  return 0;
}

int saveImport(const fs::path& archive, const fs::path& dir, std::ostream& out) {
  platform::RealFileSystem reader;
  std::string error;
  const auto bytes = reader.readAll(archive, error);
  if (!bytes) return refuse(out, error);
  const std::optional<FileSet> set = persistence::readArchive(*bytes, error);
  if (!set) return refuse(out, "cannot import " + archive.string() + ": " + error);
  if (!reader.createDirectories(dir, error)) return refuse(out, error);
  DataDir data(dir);
  if (data.busy()) return refuse(out, data.busyReason("import"));
  if (!persistence::replaceSet(data.files, data.log, dir, *set, platform::SystemClock().localNow(), "import", error)) {
    return refuse(out, error);
  }
  data.log.info("Imported the save set of " + archive.string());
  print(out, Line{{"imported", archive.string()}, {"files", names(*set)}});
  return 0;
}

int saveBackups(const fs::path& dir, std::ostream& out) {
  if (!isDirectory(dir)) return refuse(out, "no such directory: " + dir.string());
  DataDir data(dir);
  int n = 0;
  for (const persistence::BackupInfo& backup : persistence::listBackups(dir)) {
    print(out, Line{{"backup", ++n},
                    {"made", backup.made},
                    {"reason", backup.reason},
                    {"files", backup.files},
                    {"dir", backup.dir.string()}});
  }
  return 0;
}

int saveRestore(const std::string& number, const fs::path& dir, std::ostream& out) {
  if (!isDirectory(dir)) return refuse(out, "no such directory: " + dir.string());
  DataDir data(dir);
  if (data.busy()) return refuse(out, data.busyReason("restore"));
  const std::vector<persistence::BackupInfo> backups = persistence::listBackups(dir);
  std::size_t n = 0;
  const auto [end, err] = std::from_chars(number.data(), number.data() + number.size(), n);
  if (err != std::errc() || end != number.data() + number.size() || n < 1 || n > backups.size()) {
    return refuse(out, "no backup " + number + " (there are " + std::to_string(backups.size()) +
                           "; `coinrig save backups` lists them)");
  }
  const persistence::BackupInfo& chosen = backups[n - 1];
  std::string error;
  // Read whole before the current set becomes a backup, which may retire the oldest one.
  const std::optional<FileSet> set = persistence::readBackup(data.files, chosen, error);
  if (!set) return refuse(out, "backup " + number + ": " + error);
  const std::string made = chosen.made;
  if (!persistence::replaceSet(data.files, data.log, dir, *set, platform::SystemClock().localNow(), "restore", error)) {
    return refuse(out, error);
  }
  data.log.info("Restored the backup made " + made);
  print(out, Line{{"restored", static_cast<int>(n)}, {"made", made}, {"files", names(*set)}});
  return 0;
}

}  // namespace coinrig::app
