/*
 * Finds save file table entries, by direct index for a kind and by linear scan for a file or class
 * name.
 */
#include "nrbf/SnapshotRecords.h"

namespace coinrig::persistence {

const SaveFileInfo& saveFileInfo(RecordKind kind) {
  // The table is built in RecordKind order, so the kind is its own index.
  return kSaveFiles[static_cast<std::size_t>(kind)];
}

std::optional<RecordKind> recordKindForFileName(std::string_view fileName) {
  const std::size_t slash = fileName.rfind('/');
  const std::string_view baseName =
      slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  for (const SaveFileInfo& info : kSaveFiles) {
    // Table names keep a leading slash that baseName lacks: "/score.data" is compared as
    // "score.data".
    if (info.fileName.substr(1) == baseName) return info.kind;
  }
  return std::nullopt;
}

std::optional<RecordKind> recordKindForClassName(std::string_view className) {
  for (const SaveFileInfo& info : kSaveFiles) {
    if (info.className == className) return info.kind;
  }
  return std::nullopt;
}

}  // namespace coinrig::persistence
