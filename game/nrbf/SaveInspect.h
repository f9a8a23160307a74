#pragma once

// Views of save files for people: the JSON shown by `coinrig save show` and the per-file
// report of `coinrig save check`.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "nrbf/Nrbf.h"
#include "nrbf/SnapshotRecords.h"

namespace coinrig::persistence {

// {"class": "CPUShopData", "members": {"bought": [false, ...], "owned": [0, ...]}} for any
// sound stream, whatever its class, with "note" when it was read as .NET reads it (see
// NrbfDecodeResult::notice); {"error": "reason"} otherwise. Null arrays are null.
nlohmann::json describeSaveFile(std::span<const std::uint8_t> bytes);

// Doubles as the shortest text that reads back to the same bits; NaN and the infinities, which
// JSON has no numbers for, as the strings "NaN", "Infinity" and "-Infinity".
nlohmann::json doubleToJson(double value);
nlohmann::json valueToJson(const NrbfValue& value);

// One value per member, under the member's name; an empty member is null.
nlohmann::json fieldToJson(const std::optional<bool>& field);
nlohmann::json fieldToJson(const std::optional<std::int32_t>& field);
nlohmann::json fieldToJson(const std::optional<double>& field);
nlohmann::json fieldToJson(const std::optional<BoolArray>& field);
nlohmann::json fieldToJson(const std::optional<Int32Array>& field);

// The reverse: null gives an empty member; a value of the wrong JSON type, or an integer out of
// the Int32 range, returns false with `error` naming the member.
bool fieldFromJson(const nlohmann::json& json, std::string_view name, std::optional<bool>& field,
                   std::string& error);
bool fieldFromJson(const nlohmann::json& json, std::string_view name,
                   std::optional<std::int32_t>& field, std::string& error);
bool fieldFromJson(const nlohmann::json& json, std::string_view name,
                   std::optional<double>& field, std::string& error);
bool fieldFromJson(const nlohmann::json& json, std::string_view name,
                   std::optional<BoolArray>& field, std::string& error);
bool fieldFromJson(const nlohmann::json& json, std::string_view name,
                   std::optional<Int32Array>& field, std::string& error);

template <class R>
nlohmann::json recordToJson(const R& record) {
  nlohmann::json members = nlohmann::json::object();
  auto add = [&](std::string_view name, auto pointer) {
    members[std::string(name)] = fieldToJson(record.*pointer);
  };
  R::members(add);
  return members;
}

// A record from an object of its members. Absent keys leave members empty; unknown keys are an
// error, so a misspelt member is not silently dropped.
template <class R>
std::optional<R> recordFromJson(const nlohmann::json& json, std::string& error) {
  if (!json.is_object()) {
    error = "expected an object of members";
    return std::nullopt;
  }
  R record;
  std::size_t known = 0;
  bool ok = true;
  auto read = [&](std::string_view name, auto pointer) {
    const auto found = json.find(std::string(name));
    if (!ok || found == json.end()) return;
    ++known;
    ok = fieldFromJson(*found, name, record.*pointer, error);
  };
  R::members(read);
  if (!ok) return std::nullopt;
  if (known != json.size()) {
    error = "unknown member in " + std::string(R::kClassName);
    return std::nullopt;
  }
  return record;
}

// A file that decodes but is not its record (another class, a member missing, renamed or of
// another type) is an Error: the game keeps it aside as damaged.
enum class SaveFileStatus : std::uint8_t { Ok, Missing, Error };

// "ok", "missing", "error".
std::string_view saveFileStatusName(SaveFileStatus status);

struct SaveFileBytes {
  std::string_view fileName;  // as for recordKindForFileName: "score.data" or a path
  std::span<const std::uint8_t> bytes;
};

struct SaveFileReport {
  RecordKind kind;
  SaveFileStatus status;
  std::string detail;  // the reason, for Error
  std::string note;    // for Ok, what was read as .NET reads it; usually empty
};

// One report per save file, in RecordKind order. A save file absent from `files` is Missing;
// entries that name no save file are ignored; of two entries for one save file the first wins.
std::vector<SaveFileReport> checkSaveFiles(std::span<const SaveFileBytes> files);

// {"files": [{"file": "/score.data", "class": "ScoreData", "status": "ok"}, ...]}, with
// "error" for an error and "note" for a note.
nlohmann::json checkReportToJson(std::span<const SaveFileReport> reports);

}  // namespace coinrig::persistence
