#include "persistence/SaveLoad.h"

#include <cmath>

#include "coinrig/platform/Clock.h"
#include "coinrig/platform/FileSystem.h"
#include "coinrig/platform/Log.h"
#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Runtime.h"
#include "persistence/SaveSet.h"

namespace coinrig::persistence {

SaveLoad::SaveLoad(platform::FileSystem& files, platform::Log& log, const std::string& dataPath)
    : files_(files), log_(log) {
  for (const SaveFileInfo& info : kSaveFiles) {
    paths_.push_back(dataPath + std::string(info.fileName));
    filePaths_.emplace_back(paths_.back());
  }
  known_.resize(paths_.size());
  unwritable_.resize(paths_.size());
}

SaveLoad::SaveLoad(runtime::Runtime& runtime)
    : SaveLoad(runtime.services().files, runtime.services().log, runtime.services().dataPath) {
  clock_ = &runtime.services().clock;
  daily_ = std::make_unique<DailyBackup>(files_, log_, runtime.services().dataPath);
  // Made at the first load of a launch, before anything of it is written.
  daily_->beforeSave(clock_->localNow());
}

SaveLoad::~SaveLoad() = default;

std::optional<ScoreData> SaveLoad::LoadScore() {
  std::optional<ScoreData> data = load<ScoreData>();
  if (!data) return data;
  // A balance that is not a finite number would stay so for good: no price is ever
  // affordable and every income adds to it. It is read as nothing, the rest of the file kept.
  const auto finite = [&](std::optional<double>& value, const char* member) {
    if (!value || std::isfinite(*value)) return;
    log_.error("Save file " + path(RecordKind::Score) + " holds a " + member +
               " that is not a finite number; read as 0");
    value = 0.0;
  };
  finite(data->score, "score");
  finite(data->highscore, "highscore");
  return data;
}

bool SaveLoad::write(RecordKind kind) {
  // A file that could not be read or decoded, nor moved aside, is never written over: it may
  // hold all the player has. That part of the game goes on from memory.
  if (unwritable_[static_cast<std::size_t>(kind)]) return false;
  if (batchDepth_ > 0) {
    held_.resize(paths_.size());
    held_[static_cast<std::size_t>(kind)] = buffer_;
    return true;
  }
  auto& held = known(kind);
  if (held && *held == buffer_) return true;
  if (daily_) daily_->beforeSave(clock_->localNow());
  std::string error;
  if (files_.writeAtomic(filePaths_[static_cast<std::size_t>(kind)], buffer_, error)) {
    if (held) {
      held->assign(buffer_.begin(), buffer_.end());  // keeps its capacity: no allocation per save
    } else {
      held = buffer_;
    }
    return true;
  }
  held.reset();  // a failed write may have left either version
  log_.error("Save failed for " + path(kind) + ": " + error);
  return false;
}

void SaveLoad::flush() {
  for (std::size_t k = 0; k < held_.size(); ++k) {
    if (!held_[k]) continue;
    buffer_ = std::move(*held_[k]);
    held_[k].reset();
    write(static_cast<RecordKind>(k));
  }
}

bool SaveLoad::read(RecordKind kind, std::vector<std::uint8_t>& bytes) {
  // Whatever was known before, the file is what a load finds now.
  known(kind).reset();
  unwritable_[static_cast<std::size_t>(kind)] = false;
  const std::string& file = path(kind);
  if (!files_.exists(file)) {
    log_.info("Save file not found in " + file);
    return false;
  }
  std::string error;
  auto contents = files_.readAll(file, error);
  if (!contents) {
    // The next save would replace it: it goes aside first, or stays and is not written.
    std::string asideError;
    if (const auto aside = platform::keepAside(files_, file, ".unreadable", asideError)) {
      log_.error("Save file " + file + " cannot be read: " + error + "; kept as " + aside->string() +
                 ", starting from no record");
    } else {
      unwritable_[static_cast<std::size_t>(kind)] = true;
      log_.error("Save file " + file + " cannot be read: " + error + ", nor kept aside (" + asideError +
                 "); starting from no record and not saving it until it can be read");
    }
    return false;
  }
  bytes = std::move(*contents);
  return true;
}

void SaveLoad::noteLenientRead(RecordKind kind, const std::string& notice) {
  // The bytes held stay those read, so the next save writes the usual form over them.
  log_.info("Save file " + path(kind) + " read as the .NET runtime reads it (" + notice +
            "); it is written in the usual form at its next save");
}

void SaveLoad::setAside(RecordKind kind, const std::string& reason) {
  known(kind).reset();
  const std::string& file = path(kind);
  // Never over an earlier damaged file, whatever their count: each one may be all the
  // player has.
  std::string error;
  if (const auto aside = platform::keepAside(files_, file, ".corrupt", error)) {
    log_.error("Save file " + file + " is damaged (" + reason + "); kept as " + aside->string() +
               ", starting from no record");
  } else {
    // Its bytes may be all the player has: never written over while they are its only copy.
    unwritable_[static_cast<std::size_t>(kind)] = true;
    log_.error("Save file " + file + " is damaged (" + reason + ") and could not be kept aside: " + error +
               "; starting from no record and not saving it until it can be kept aside");
  }
}

}  // namespace coinrig::persistence
