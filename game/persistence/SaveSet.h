#pragma once

// The player's whole save set, handled as one: the thirteen save files, the preference store
// ("prefs.json") and the statistics ("stats.json"). Exported to and imported from one POSIX
// ustar archive; swapped in whole (a staged copy and a journal, so a crash mid-way leaves the
// old set or, once the journal is written, the new one after the next start); kept as daily
// backups, at most seven.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "coinrig/platform/Time.h"

namespace coinrig::platform {
class FileSystem;
class Log;
}  // namespace coinrig::platform

namespace coinrig::persistence {

// File name (no directory) to its bytes.
using FileSet = std::map<std::string, std::vector<std::uint8_t>, std::less<>>;

inline constexpr std::string_view kPrefsFile = "prefs.json";
inline constexpr std::string_view kStatsFile = "stats.json";
// Written first in every archive: the names, sizes and CRC-32s of the files that follow.
inline constexpr std::string_view kManifestFile = "coinrig-manifest.json";
inline constexpr std::string_view kBackupsDir = "backups";
inline constexpr int kBackupsKept = 7;

// The names of the set, in the order archives and listings use.
const std::vector<std::string>& saveSetNames();

// Why `bytes` cannot be the set's file `name` (a save file that does not decode as its
// record, a JSON file that does not parse), or nothing when it is sound.
std::optional<std::string> unsoundReason(std::string_view name, std::span<const std::uint8_t> bytes);

// The set's files that exist in `dir`. A file that cannot be read is named in `error`.
FileSet readSet(platform::FileSystem& files, const std::filesystem::path& dir, std::string* error = nullptr);

// A ustar archive of `set`, its manifest first. `mtime`: seconds since 1970 for the headers.
std::vector<std::uint8_t> writeArchive(const FileSet& set, std::int64_t mtime);

// The files of an archive made by writeArchive, each checked: against the manifest (no file
// missing, none extra, sizes and CRC-32s equal) and for soundness. Any fault is `error`.
// `savedAt`: the newest file time of the set's members (seconds since 1970, 0 when none).
std::optional<FileSet> readArchive(std::span<const std::uint8_t> archive, std::string& error,
                                   std::int64_t* savedAt = nullptr);

// The balance the set's score file holds, or nothing without a sound one.
std::optional<double> balanceOf(const FileSet& set);

// Replaces the set in `dir` by `set` as one change: files of the set that `set` lacks are
// removed. Staged in "import.new" (every byte read back), committed by writing
// "import.journal"; `backup`, a backup staged beside its name, comes in with the same commit.
// False with `error` when it failed before the commit (nothing changed).
bool installSet(platform::FileSystem& files, const std::filesystem::path& dir, const FileSet& set,
                std::string& error);
bool installSet(platform::FileSystem& files, const std::filesystem::path& dir, const FileSet& set,
                const std::string& backup, std::string& error);

// The set in `dir` as an archive, refused (nothing, with `error`) when it is empty or one of
// its files is damaged.
std::optional<std::vector<std::uint8_t>> exportSet(platform::FileSystem& files, const std::filesystem::path& dir,
                                                   std::int64_t mtime, std::string& error);
// The same for a set already read from `dir`.
std::optional<std::vector<std::uint8_t>> exportSet(const FileSet& set, const std::filesystem::path& dir,
                                                   std::int64_t mtime, std::string& error);

// What every change of the whole set does (import, restore): finishes what a stop left (a
// change of the set, a group of saves), stages the new set and a backup of the current one
// (`reason`; its sound files, when it has any), reads every staged byte back, and only then
// commits both in one step. `files` must write through to the disk, not queue. False with
// `error` when it changed nothing, the backups included.
bool replaceSet(platform::FileSystem& files, platform::Log& log, const std::filesystem::path& dir,
                const FileSet& set, platform::DateTime now, std::string_view reason, std::string& error);

// Finishes a change that a crash interrupted (after its commit), or drops one that had not
// committed. Run before anything reads the set. Returns true when there was one. A damaged
// journal is kept aside as "import.journal.corrupt" (numbered); `unresolved` says why no
// new change may be made when the journal could neither be finished nor kept aside.
bool finishInterruptedChange(platform::FileSystem& files, platform::Log& log, const std::filesystem::path& dir,
                             std::string* unresolved = nullptr);

struct BackupInfo {
  std::filesystem::path dir;
  std::int64_t sequence = 0;
  std::string made;    // local date-time, ISO 8601
  std::string reason;  // "daily", "import", "restore"
  std::size_t files = 0;
};

// Newest first.
std::vector<BackupInfo> listBackups(const std::filesystem::path& dir);

// A backup's set, checked as an import checks an archive: refused (nothing, with `error`)
// when a file cannot be read, is damaged, or there is none.
std::optional<FileSet> readBackup(platform::FileSystem& files, const BackupInfo& backup, std::string& error);

// Copies the sound files of the set in `dir` into a new backup, then removes the oldest ones
// beyond seven. False with `error` when there was nothing to keep or it could not be written.
bool keepBackup(platform::FileSystem& files, const std::filesystem::path& dir, platform::DateTime now,
                std::string_view reason, std::string& error);

// The same for a set from elsewhere (another device's rig, checked whole already).
bool keepBackupOf(platform::FileSystem& files, const std::filesystem::path& dir, const FileSet& set,
                  platform::DateTime now, std::string_view reason, std::string& error);

// Before the first save of each local day: a backup of the set as it is on disk, unless one
// was made that day already. Cheap after the first call of a day.
class DailyBackup {
 public:
  DailyBackup(platform::FileSystem& files, platform::Log& log, std::filesystem::path dir)
      : files_(files), log_(log), dir_(std::move(dir)) {}
  void beforeSave(platform::DateTime now);

 private:
  platform::FileSystem& files_;
  platform::Log& log_;
  std::filesystem::path dir_;
  std::int64_t checkedDay_ = -1;
};

}  // namespace coinrig::persistence
