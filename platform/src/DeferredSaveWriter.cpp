#include "coinrig/platform/SaveWriter.h"

#include <utility>

namespace coinrig::platform {

DeferredSaveWriter::DeferredSaveWriter(FileSystem& inner, Log& log, std::filesystem::path journal,
                                       std::vector<std::string> groupNames)
    : SaveWriter(inner, log, std::move(journal), std::move(groupNames)) {}

DeferredSaveWriter::~DeferredSaveWriter() { flush(); }

void DeferredSaveWriter::groupEnded(bool flush) {
  if (flush) {
    pending_ = false;
    writeRound();
    return;
  }
  // A failing write is tried again with the next group that saves anything, or a flush.
  const std::lock_guard lock(mutex_);
  if (hasWork(false)) pending_ = true;
}

bool DeferredSaveWriter::writePending() {
  if (!pending_) return false;
  pending_ = false;
  writeRound();
  return true;
}

}  // namespace coinrig::platform
