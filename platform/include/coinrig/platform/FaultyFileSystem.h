#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "coinrig/platform/FileSystem.h"

namespace coinrig::platform {

// Where an injected writeAtomic failure strikes, as a crash or a full disk would.
enum class WriteFault {
  BeforeWrite,   // nothing is written
  PartialWrite,  // the temporary file is left holding the first half of the bytes
  BeforeRename,  // the temporary file is whole, but the rename over the target never happens
};

// Wraps another file system and makes chosen writeAtomic calls fail or take longer, so that
// tests of the layers above can prove that a failed write leaves the target with its old
// bytes and that a slow disk does not slow the frame. Every other call passes straight
// through. Safe to use from the save writer's thread while a test sets faults.
class FaultyFileSystem final : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& inner) : inner_(inner) {}

  // The `nth` writeAtomic from now (1 is the next one) fails at `stage`; replaces any fault
  // set before.
  void failWrite(int nth, WriteFault stage);
  // Every writeAtomic from now fails at `stage`, until clearFaults.
  void failEveryWrite(WriteFault stage);
  void clearFaults();
  // Every writeAtomic from now waits this long first, as a slow disk would (0: no wait).
  void slowWrites(std::chrono::milliseconds delay) { delay_ = delay; }
  // From now, the room every volume reports, as a nearly full disk or one of larger blocks
  // would (nothing: the inner file system's answer).
  void reportSpace(std::optional<VolumeSpace> space);
  // writeAtomic calls seen so far, failed ones included.
  int writeCalls() const { return writeCalls_; }
  int failedWrites() const { return failedWrites_; }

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
  // The fault that strikes this write, if any; a one-off fault is spent by striking.
  std::optional<WriteFault> faultForThisWrite();
  bool fail(WriteFault stage, const std::filesystem::path& path,
            std::span<const std::uint8_t> bytes, std::string& error);

  FileSystem& inner_;
  std::mutex mutex_;  // guards the fault settings
  std::optional<WriteFault> stage_;
  bool everyWrite_ = false;
  int writesUntilFault_ = 0;
  std::optional<VolumeSpace> space_;
  std::atomic<std::chrono::milliseconds> delay_{std::chrono::milliseconds(0)};
  std::atomic<int> writeCalls_ = 0;
  std::atomic<int> failedWrites_ = 0;
};

}  // namespace coinrig::platform
