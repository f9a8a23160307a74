#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace coinrig::platform {

struct FileEntry {
  std::string name;
  std::uintmax_t size = 0;
};

// The largest file readAll reads: far above any record or settings file the game writes, far
// below what would hurt a phone's memory.
inline constexpr std::uintmax_t kMaxReadSize = 16u << 20;

// File operations the game needs. Every failure is reported through `error`, never thrown.
// The room on a volume: bytes free for new files, and the size of the blocks it gives them
// in (a file takes whole blocks).
struct VolumeSpace {
  std::uintmax_t free = 0;
  std::uintmax_t block = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual bool exists(const std::filesystem::path& path) = 0;
  // Reads a regular file of at most kMaxReadSize bytes; anything else (a device, a named
  // pipe, a directory, a larger file) is an error, so a strange file can neither hang the
  // game nor fill its memory.
  virtual std::optional<std::vector<std::uint8_t>> readAll(const std::filesystem::path& path,
                                                           std::string& error) = 0;
  // Writes a temporary file beside `path`, flushes and syncs it, renames it over `path` and
  // syncs the directory: afterwards `path` holds the old bytes or the new ones, whole. The
  // temporary file is always created new: a stale one (a link too) is removed, never followed.
  virtual bool writeAtomic(const std::filesystem::path& path,
                           std::span<const std::uint8_t> bytes, std::string& error) = 0;
  virtual bool rename(const std::filesystem::path& from, const std::filesystem::path& to,
                      std::string& error) = 0;
  // As rename, but fails with "File exists" rather than replace `to`.
  virtual bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                               std::string& error) = 0;
  // Removes a file (a link itself, not what it points to) and syncs its directory.
  virtual bool remove(const std::filesystem::path& path, std::string& error) = 0;
  virtual bool createDirectories(const std::filesystem::path& path, std::string& error) = 0;
  // Regular files directly in `dir`, sorted by name.
  virtual std::vector<FileEntry> list(const std::filesystem::path& dir) = 0;
  // The room on the volume that holds `dir`, where that can be told.
  virtual std::optional<VolumeSpace> volumeSpace(const std::filesystem::path& /*dir*/) { return std::nullopt; }
};

class RealFileSystem final : public FileSystem {
 public:
  // `sync` false skips fsync (benchmarks only; never a player setting).
  explicit RealFileSystem(bool sync = true) : sync_(sync) {}
  bool exists(const std::filesystem::path& path) override;
  std::optional<std::vector<std::uint8_t>> readAll(const std::filesystem::path& path,
                                                   std::string& error) override;
  bool writeAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                   std::string& error) override;
  bool rename(const std::filesystem::path& from, const std::filesystem::path& to,
              std::string& error) override;
  bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::string& error) override;
  bool remove(const std::filesystem::path& path, std::string& error) override;
  bool createDirectories(const std::filesystem::path& path, std::string& error) override;
  std::vector<FileEntry> list(const std::filesystem::path& dir) override;
  std::optional<VolumeSpace> volumeSpace(const std::filesystem::path& dir) override;

 private:
  bool sync_;
};

// Moves `file` out of the way to "<file><suffix>", or "<file><suffix>.N" with the first N
// that is free, never over an earlier copy whatever the count. Returns the new path, or
// nothing with `error` set.
std::optional<std::filesystem::path> keepAside(FileSystem& files, const std::filesystem::path& file,
                                               std::string_view suffix, std::string& error);

// Holds a lock on a data directory for as long as it lives, so that a second game process
// on the same directory can tell and stay away from the files.
class DataDirectoryLock {
 public:
  explicit DataDirectoryLock(const std::filesystem::path& dir);
  ~DataDirectoryLock();
  DataDirectoryLock(const DataDirectoryLock&) = delete;
  DataDirectoryLock& operator=(const DataDirectoryLock&) = delete;
  // False when another process holds it (`error` says so) or the directory cannot be locked.
  bool held() const { return held_; }
  // Another process has the directory (as opposed to a lock file that could not be made).
  bool heldElsewhere() const { return heldElsewhere_; }
  const std::string& error() const { return error_; }

 private:
  std::string key_;
  bool held_ = false;
  bool heldElsewhere_ = false;
  std::string error_;
};

// The temporary file that writeAtomic writes beside `target`: "<name>.tmp".
std::filesystem::path atomicTempPath(const std::filesystem::path& target);

// The per-user data directory: $XDG_DATA_HOME/coinrig when that is an absolute path, else
// ~/.local/share/coinrig.
std::filesystem::path defaultDataDirectory();

}  // namespace coinrig::platform
