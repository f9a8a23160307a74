/*
 * Wraps another file system and makes chosen atomic writes fail at a chosen stage, leaving behind
 * what an interrupted write would leave. Faults are armed beforehand; writeAtomic then asks
 * faultForThisWrite whether this call is hit, and either plays the fault through fail or hands the
 * call to the inner file system. Reported volume space can be replaced too, while the other
 * operations pass straight through. The armed fault and the replaced space share one mutex, so
 * they can be changed while another thread writes.
 */
#include "coinrig/platform/FaultyFileSystem.h"

#include <algorithm>
#include <thread>

#include <fmt/format.h>

namespace coinrig::platform {

void FaultyFileSystem::failWrite(int nth, WriteFault stage) {
  const std::lock_guard lock(mutex_);
  stage_ = stage;
  everyWrite_ = false;
  // Counts the coming write as 1, so zero or a negative number also hits the next write.
  writesUntilFault_ = std::max(nth, 1);
}

void FaultyFileSystem::failEveryWrite(WriteFault stage) {
  const std::lock_guard lock(mutex_);
  stage_ = stage;
  everyWrite_ = true;
  writesUntilFault_ = 0;
}

// Disarms faults only: a replaced volume space, the delay and the counters stay as they are.
void FaultyFileSystem::clearFaults() {
  const std::lock_guard lock(mutex_);
  stage_.reset();
  everyWrite_ = false;
  writesUntilFault_ = 0;
}

void FaultyFileSystem::reportSpace(std::optional<VolumeSpace> space) {
  const std::lock_guard lock(mutex_);
  space_ = space;
}

std::optional<VolumeSpace> FaultyFileSystem::volumeSpace(const std::filesystem::path& dir) {
  {
    // Held only for the look at space_, so a slow inner query does not block writers.
    const std::lock_guard lock(mutex_);
    if (space_) return space_;
  }
  return inner_.volumeSpace(dir);
}

std::optional<WriteFault> FaultyFileSystem::faultForThisWrite() {
  const std::lock_guard lock(mutex_);
  if (!stage_) return std::nullopt;
  if (everyWrite_) return stage_;
  // After failWrite(3) the count goes 3, 2, 1, 0: two writes pass and the third fails. The stage
  // is then cleared, so the fourth passes again.
  if (--writesUntilFault_ > 0) return std::nullopt;
  const WriteFault stage = *stage_;
  stage_.reset();
  return stage;
}

bool FaultyFileSystem::fail(WriteFault stage, const std::filesystem::path& path,
                            std::span<const std::uint8_t> bytes, std::string& error) {
  std::string ignored;
  const std::filesystem::path temp = atomicTempPath(path);
  switch (stage) {
    case WriteFault::BeforeWrite:
      error = fmt::format("injected fault before writing {}", path.string());
      break;
    case WriteFault::PartialWrite:
      // The first half, rounded down (2 of 5 bytes), lands under the temporary name and the target
      // keeps its old contents. The inner error is dropped so that the caller sees only the
      // injected one.
      inner_.writeAtomic(temp, bytes.first(bytes.size() / 2), ignored);
      error = fmt::format("injected fault while writing {}", temp.string());
      break;
    case WriteFault::BeforeRename:
      inner_.writeAtomic(temp, bytes, ignored);
      error = fmt::format("injected fault before renaming {} to {}", temp.string(),
                          path.string());
      break;
  }
  ++failedWrites_;
  return false;
}

bool FaultyFileSystem::writeAtomic(const std::filesystem::path& path,
                                   std::span<const std::uint8_t> bytes, std::string& error) {
  // Counted before the fault is decided, so failed calls are included; failedWrites_ counts
  // injected faults alone, not failures of the inner file system.
  ++writeCalls_;
  if (const auto delay = delay_.load(); delay.count() > 0) std::this_thread::sleep_for(delay);
  if (const auto stage = faultForThisWrite()) return fail(*stage, path, bytes, error);
  return inner_.writeAtomic(path, bytes, error);
}

bool FaultyFileSystem::exists(const std::filesystem::path& path) { return inner_.exists(path); }

std::optional<std::vector<std::uint8_t>> FaultyFileSystem::readAll(
    const std::filesystem::path& path, std::string& error) {
  return inner_.readAll(path, error);
}

bool FaultyFileSystem::rename(const std::filesystem::path& from,
                              const std::filesystem::path& to, std::string& error) {
  return inner_.rename(from, to, error);
}

bool FaultyFileSystem::renameNoReplace(const std::filesystem::path& from,
                                       const std::filesystem::path& to, std::string& error) {
  return inner_.renameNoReplace(from, to, error);
}

bool FaultyFileSystem::remove(const std::filesystem::path& path, std::string& error) {
  return inner_.remove(path, error);
}

bool FaultyFileSystem::createDirectories(const std::filesystem::path& path,
                                         std::string& error) {
  return inner_.createDirectories(path, error);
}

std::vector<FileEntry> FaultyFileSystem::list(const std::filesystem::path& dir) {
  return inner_.list(dir);
}

}  // namespace coinrig::platform
