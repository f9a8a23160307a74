/*
 * Converts between save records and JSON, and reports on the state of a set of save files. Going
 * out, a decoded value or an optional record field becomes JSON, with null for an empty optional;
 * coming in, fieldFromJson checks the JSON type and range before it stores anything. Describing a
 * file uses the generic decoder, so it works for whatever class the stream holds, while checking
 * decodes each file as the record type its kind calls for. Failures come back as text in an error
 * string or a report, and the functions keep no state between calls.
 */
#include "nrbf/SaveInspect.h"

#include <cmath>
#include <limits>

namespace coinrig::persistence {

namespace {

std::string wrongType(std::string_view name, std::string_view expected) {
  return "member '" + std::string(name) + "' should be " + std::string(expected);
}

// Returns false in every case, so a caller can set the reason and leave in one statement.
bool fail(std::string& error, std::string reason) {
  error = std::move(reason);
  return false;
}

nlohmann::json booleansToJson(const BoolArray& values) {
  nlohmann::json array = nlohmann::json::array();
  // Iterating a vector of bool yields proxy objects; naming the type bool turns each into a plain
  // value before it goes into the JSON array.
  for (const bool value : values) array.push_back(value);
  return array;
}

nlohmann::json int32sToJson(const Int32Array& values) {
  nlohmann::json array = nlohmann::json::array();
  for (const std::int32_t value : values) array.push_back(value);
  return array;
}

// Empty for anything but an integer that fits 32 bits. A number written with a fraction, such as
// 3.0, is held as floating point and is refused too.
std::optional<std::int32_t> int32FromJson(const nlohmann::json& json) {
  // The unsigned test comes first because is_number_integer is also true for unsigned values.
  // Comparing at 64 bits before the cast matters: 4294967295 is refused here, where a bare cast
  // would turn it into -1.
  if (json.is_number_unsigned()) {
    const auto value = json.get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return {};
    return static_cast<std::int32_t>(value);
  }
  if (json.is_number_integer()) {
    const auto value = json.get<std::int64_t>();
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
      return {};
    }
    return static_cast<std::int32_t>(value);
  }
  return {};
}

// Takes any JSON number, so an integer 5 reads as 5.0, and the three exact, case-sensitive
// spellings that doubleToJson writes. Other strings give empty, even numeric ones such as "1.5".
std::optional<double> doubleFromJson(const nlohmann::json& json) {
  if (json.is_number()) return json.get<double>();
  if (!json.is_string()) return {};
  const auto& text = json.get_ref<const std::string&>();
  if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (text == "Infinity") return std::numeric_limits<double>::infinity();
  if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
  return {};
}

}  // namespace

// JSON has no literal for NaN or the infinities, and the library would print them as null, which
// fieldFromJson reads as an absent value. As strings they survive the round trip, though a NaN
// comes back as the quiet NaN, without its original payload.
nlohmann::json doubleToJson(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return value;
}

nlohmann::json valueToJson(const NrbfValue& value) {
  // A scalar is wrapped in an optional here, but an array alternative is already one, and
  // std::optional(held) then copies it instead of nesting it. Both thus match a fieldToJson
  // overload, and a null array still comes out as null.
  return std::visit([](const auto& held) { return fieldToJson(std::optional(held)); }, value);
}

nlohmann::json fieldToJson(const std::optional<bool>& field) {
  return field ? nlohmann::json(*field) : nlohmann::json(nullptr);
}

nlohmann::json fieldToJson(const std::optional<std::int32_t>& field) {
  return field ? nlohmann::json(*field) : nlohmann::json(nullptr);
}

nlohmann::json fieldToJson(const std::optional<double>& field) {
  return field ? doubleToJson(*field) : nlohmann::json(nullptr);
}

nlohmann::json fieldToJson(const std::optional<BoolArray>& field) {
  return field ? booleansToJson(*field) : nlohmann::json(nullptr);
}

nlohmann::json fieldToJson(const std::optional<Int32Array>& field) {
  return field ? int32sToJson(*field) : nlohmann::json(nullptr);
}

// The overloads share one contract: null clears the field and succeeds, a value of the wrong type
// sets the error and leaves the field as it was.
bool fieldFromJson(const nlohmann::json& json, std::string_view name, std::optional<bool>& field,
                   std::string& error) {
  if (json.is_null()) {
    field.reset();
    return true;
  }
  if (!json.is_boolean()) return fail(error, wrongType(name, "a boolean"));
  field = json.get<bool>();
  return true;
}

bool fieldFromJson(const nlohmann::json& json, std::string_view name,
                   std::optional<std::int32_t>& field, std::string& error) {
  if (json.is_null()) {
    field.reset();
    return true;
  }
  const auto value = int32FromJson(json);
  if (!value) return fail(error, wrongType(name, "a 32-bit integer"));
  field = *value;
  return true;
}

bool fieldFromJson(const nlohmann::json& json, std::string_view name,
                   std::optional<double>& field, std::string& error) {
  if (json.is_null()) {
    field.reset();
    return true;
  }
  const auto value = doubleFromJson(json);
  if (!value) return fail(error, wrongType(name, "a number"));
  field = *value;
  return true;
}

bool fieldFromJson(const nlohmann::json& json, std::string_view name,
                   std::optional<BoolArray>& field, std::string& error) {
  if (json.is_null()) {
    field.reset();
    return true;
  }
  if (!json.is_array()) return fail(error, wrongType(name, "an array of booleans"));
  // Elements are gathered in a local array and moved into the field only at the end, so a bad
  // element halfway through leaves the old contents intact.
  BoolArray values;
  values.reserve(json.size());
  for (const auto& element : json) {
    if (!element.is_boolean()) return fail(error, wrongType(name, "an array of booleans"));
    values.push_back(element.get<bool>());
  }
  field = std::move(values);
  return true;
}

bool fieldFromJson(const nlohmann::json& json, std::string_view name,
                   std::optional<Int32Array>& field, std::string& error) {
  if (json.is_null()) {
    field.reset();
    return true;
  }
  if (!json.is_array()) return fail(error, wrongType(name, "an array of 32-bit integers"));
  Int32Array values;
  values.reserve(json.size());
  for (const auto& element : json) {
    // Each element must pass the same range check as a scalar; a null element fails the whole
    // array.
    const auto value = int32FromJson(element);
    if (!value) return fail(error, wrongType(name, "an array of 32-bit integers"));
    values.push_back(*value);
  }
  field = std::move(values);
  return true;
}

nlohmann::json describeSaveFile(std::span<const std::uint8_t> bytes) {
  const NrbfDecodeResult decoded = decode(bytes);
  if (!decoded.ok()) return {{"error", decoded.error}};
  nlohmann::json members = nlohmann::json::object();
  for (const NrbfMember& member : decoded.object->members) {
    // Keying by name loses nothing, since the decoder rejects duplicate member names, but the JSON
    // object does not keep the stream's member order.
    members[member.name] = valueToJson(member.value);
  }
  nlohmann::json described = {{"class", decoded.object->className}, {"members", std::move(members)}};
  if (!decoded.notice.empty()) described["note"] = decoded.notice;
  return described;
}

std::string_view saveFileStatusName(SaveFileStatus status) {
  switch (status) {
    case SaveFileStatus::Ok:
      return "ok";
    case SaveFileStatus::Missing:
      return "missing";
    case SaveFileStatus::Error:
      return "error";
  }
  // Reached only for a value outside the enumerators; without a default label, compilers can still
  // warn when a new status is not handled above.
  return "error";
}

namespace {

// The first file whose name maps to the kind wins, and later ones are ignored. The pointer refers
// into the caller's span; null means no file matched.
const SaveFileBytes* findSaveFile(std::span<const SaveFileBytes> files, RecordKind kind) {
  for (const SaveFileBytes& file : files) {
    if (recordKindForFileName(file.fileName) == kind) return &file;
  }
  return nullptr;
}

template <class R>
SaveFileReport checkOne(RecordKind kind, const SaveFileBytes* file) {
  if (!file) return {kind, SaveFileStatus::Missing, {}, {}};
  DecodeResult<R> decoded = decodeRecord<R>(file->bytes);
  // Any status other than Record counts as an error, and only a successful decode passes its
  // notice on.
  if (decoded.status == DecodeStatus::Record) {
    return {kind, SaveFileStatus::Ok, {}, std::move(decoded.notice)};
  }
  return {kind, SaveFileStatus::Error, std::move(decoded.error), {}};
}

}  // namespace

// Gives one report per entry of kSaveFiles, in that table's order, whatever order the input has. A
// kind without a file is reported as missing, and input files that match no entry leave no trace
// in the result.
std::vector<SaveFileReport> checkSaveFiles(std::span<const SaveFileBytes> files) {
  std::vector<SaveFileReport> reports;
  reports.reserve(kRecordKindCount);
  for (const SaveFileInfo& info : kSaveFiles) {
    const SaveFileBytes* file = findSaveFile(files, info.kind);
    // The kind is known only at run time, so withRecordType calls the lambda with a tag whose
    // nested type names the record, and that picks the checkOne instantiation.
    reports.push_back(withRecordType(info.kind, [&](auto type) {
      return checkOne<typename decltype(type)::type>(info.kind, file);
    }));
  }
  return reports;
}

nlohmann::json checkReportToJson(std::span<const SaveFileReport> reports) {
  nlohmann::json files = nlohmann::json::array();
  for (const SaveFileReport& report : reports) {
    const SaveFileInfo& info = saveFileInfo(report.kind);
    nlohmann::json entry = {{"file", info.fileName},
                            {"class", info.className},
                            {"status", saveFileStatusName(report.status)}};
    // The error and note keys appear only when they apply, so a reader of the JSON must not expect
    // them in every entry.
    if (report.status == SaveFileStatus::Error) entry["error"] = report.detail;
    if (!report.note.empty()) entry["note"] = report.note;
    files.push_back(std::move(entry));
  }
  return {{"files", std::move(files)}};
}

}  // namespace coinrig::persistence
