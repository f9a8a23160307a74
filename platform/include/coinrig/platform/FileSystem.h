#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace coinrig::platform {

struct FileEntry {
  std::string name;
  std::uintmax_t size = 0;
};

// File operations the game needs. Every failure is reported through `error`, never thrown.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual bool exists(const std::filesystem::path& path) = 0;
  virtual std::optional<std::vector<std::uint8_t>> readAll(const std::filesystem::path& path,
                                                           std::string& error) = 0;
  // Writes a temporary file beside `path`, flushes and syncs it, renames it over `path` and
  // syncs the directory: afterwards `path` holds the old bytes or the new ones, whole.
  virtual bool writeAtomic(const std::filesystem::path& path,
                           std::span<const std::uint8_t> bytes, std::string& error) = 0;
  virtual bool rename(const std::filesystem::path& from, const std::filesystem::path& to,
                      std::string& error) = 0;
  virtual bool createDirectories(const std::filesystem::path& path, std::string& error) = 0;
  // Regular files directly in `dir`, sorted by name.
  virtual std::vector<FileEntry> list(const std::filesystem::path& dir) = 0;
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
  bool createDirectories(const std::filesystem::path& path, std::string& error) override;
  std::vector<FileEntry> list(const std::filesystem::path& dir) override;

 private:
  bool sync_;
};

// The temporary file that writeAtomic writes beside `target`: "<name>.tmp".
std::filesystem::path atomicTempPath(const std::filesystem::path& target);

// The per-user data directory: $XDG_DATA_HOME/coinrig when that is an absolute path, else
// ~/.local/share/coinrig.
std::filesystem::path defaultDataDirectory();

}  // namespace coinrig::platform
