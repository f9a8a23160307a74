#pragma once

// Reading and writing the small JSON files of the platform layer through FileSystem.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "coinrig/platform/FileSystem.h"

namespace coinrig::platform::detail {

enum class JsonStatus { Missing, Unreadable, Malformed, Object };

struct JsonFile {
  JsonStatus status = JsonStatus::Missing;
  nlohmann::json object;  // set when status is Object
  std::string reason;     // why it is Unreadable or Malformed
};

// Reads `path` and accepts only a JSON object at the top.
JsonFile readJsonObject(FileSystem& files, const std::filesystem::path& path);

bool writeJson(FileSystem& files, const std::filesystem::path& path,
               const nlohmann::json& value, std::string& error);

// Writes JSON text byte for byte as writeJson's dump does (two spaces of indent, non-ASCII
// kept as it is, control characters escaped, a newline at the end) into a buffer the
// caller keeps, so a file rewritten every few seconds builds no tree and, once its buffer
// has grown, allocates nothing. Members come in the order given: give them in the order
// of nlohmann's objects (std::map's order of the keys). Not thread-safe; one per buffer.
class JsonTextWriter {
 public:
  explicit JsonTextWriter(std::string& out) : out_(out) { out_.clear(); }
  void beginObject();
  void endObject();
  void key(std::string_view name);
  void integer(std::int64_t value);
  void boolean(bool value);
  void string(std::string_view value);
  // Ends the text; false when a string was not valid UTF-8, which dump would have
  // replaced: the caller writes that file through nlohmann instead.
  bool finish();

 private:
  void quoted(std::string_view text);

  std::string& out_;
  std::size_t depth_ = 0;
  // Per open object (bit d for depth d + 1): a member has been written.
  std::uint64_t hasMembers_ = 0;
  bool valid_ = true;
};

bool writeJsonText(FileSystem& files, const std::filesystem::path& path, std::string_view text,
                   std::string& error);

// An integer that fits in 32 bits; floats, booleans and everything else give nothing.
std::optional<std::int32_t> asInt32(const nlohmann::json& value);

// The JSON type's name as a reader would say it ("a float", "an array").
std::string describeType(const nlohmann::json& value);

}  // namespace coinrig::platform::detail
