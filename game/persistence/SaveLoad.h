#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nrbf/SnapshotRecords.h"

namespace coinrig::platform {
class Clock;
class FileSystem;
class Log;
}  // namespace coinrig::platform

namespace coinrig::runtime {
class Runtime;
}

namespace coinrig::game {
class Score;
}

namespace coinrig::persistence {

class DailyBackup;

// The save layer: one file per snapshot record in the data directory. The paths are the
// data directory exactly as the platform reports it followed by the record's file name.
//
// Saves are atomic (a temporary file beside the real one, synced, then renamed over it), so a
// crash never leaves a half-written save. A file that cannot be decoded, or decodes as
// something other than its record, is logged and kept aside as "<file>.corrupt" (".corrupt.N",
// never over an earlier one) before it is treated as missing; one that cannot be read at all
// goes aside as "<file>.unreadable", or, when even that fails, stays untouched and unsaved. A
// save that cannot be written is logged and the game goes on; the next save tries again (the
// game's save writer keeps trying on its own).
//
// A record whose bytes equal what its file is known to hold (read or written by this game)
// is not written again: activation restores the case through the same setters a purchase
// uses, and each of their saves would otherwise be a synced write of unchanged bytes.
class SaveLoad {
 public:
  SaveLoad(platform::FileSystem& files, platform::Log& log, const std::string& dataPath);
  // Made on first use from the runtime's services (see `runtime::Runtime::extension`).
  explicit SaveLoad(runtime::Runtime& runtime);
  ~SaveLoad();

  const std::string& path(RecordKind kind) const { return paths_[static_cast<std::size_t>(kind)]; }
  const std::string& scorePath() const { return path(RecordKind::Score); }

  // While one lives, saves are held and each file is written once when the last one ends,
  // with the bytes saved last: a bulk purchase of many units costs one write per file and
  // leaves the same bytes as the single purchases would.
  class Batch {
   public:
    explicit Batch(SaveLoad& saves) : saves_(saves) { ++saves_.batchDepth_; }
    ~Batch() {
      if (--saves_.batchDepth_ == 0) saves_.flush();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    SaveLoad& saves_;
  };

  // The one name of a layer above in this layer: the ledger saves itself by it. Defined with
  // the ledger (economy/Score.cpp), so the save layer includes and links nothing above it.
  void SaveScore(const game::Score& score);
  std::optional<ScoreData> LoadScore();

  template <class R>
  bool save(const R& record) {
    buffer_.clear();
    encodeRecordInto(buffer_, record);
    return write(recordKindOf<R>());
  }

  template <class R>
  std::optional<R> load() {
    const RecordKind kind = recordKindOf<R>();
    std::vector<std::uint8_t> bytes;
    if (!read(kind, bytes)) return std::nullopt;
    DecodeResult<R> result = decodeRecord<R>(bytes);
    if (result.status == DecodeStatus::Record) {
      if (!result.notice.empty()) noteLenientRead(kind, result.notice);
      known(kind) = std::move(bytes);
      return std::move(result.record);
    }
    setAside(kind, result.error);
    return std::nullopt;
  }

 private:
  bool write(RecordKind kind);
  void flush();
  bool read(RecordKind kind, std::vector<std::uint8_t>& bytes);
  void setAside(RecordKind kind, const std::string& reason);
  void noteLenientRead(RecordKind kind, const std::string& notice);
  std::optional<std::vector<std::uint8_t>>& known(RecordKind kind) { return known_[static_cast<std::size_t>(kind)]; }

  platform::FileSystem& files_;
  platform::Log& log_;
  std::vector<std::string> paths_;
  // The same paths as the file system takes them, made once: a save builds no path.
  std::vector<std::filesystem::path> filePaths_;
  std::vector<std::uint8_t> buffer_;
  // What each file holds as far as this game knows; empty when unknown.
  std::vector<std::optional<std::vector<std::uint8_t>>> known_;
  // Keeps a copy of the set before the first save of each day (the game's own saves only).
  std::unique_ptr<DailyBackup> daily_;
  int batchDepth_ = 0;
  std::vector<std::optional<std::vector<std::uint8_t>>> held_;  // saves held by a Batch
  const platform::Clock* clock_ = nullptr;
  // Files that exist but could be neither read nor moved aside: never written over.
  std::vector<bool> unwritable_;
};

}  // namespace coinrig::persistence
