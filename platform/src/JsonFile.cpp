/*
 * Moves JSON between files and memory for the platform layer. Reading folds each outcome into a
 * status with a reason, so parse errors do not escape as exceptions. Writing goes either through
 * an nlohmann tree or through JsonTextWriter, which appends straight to the caller's buffer; both
 * end in writeJsonText, which replaces the file atomically. The writer tracks nesting with a depth
 * and one bit per open object, and its text may be used only if finish() returns true.
 */
#include "JsonFile.h"

#include <charconv>
#include <iterator>
#include <limits>

#include "coinrig/platform/Utf8.h"

namespace coinrig::platform::detail {

JsonFile readJsonObject(FileSystem& files, const std::filesystem::path& path) {
  if (!files.exists(path)) return {};
  std::string error;
  const auto bytes = files.readAll(path, error);
  if (!bytes) return {JsonStatus::Unreadable, {}, error};
  try {
    // An empty file fails to parse as well, so it comes back as Malformed rather than Missing.
    nlohmann::json value = nlohmann::json::parse(bytes->begin(), bytes->end());
    if (!value.is_object()) {
      return {JsonStatus::Malformed, {}, "the top level is " + describeType(value) +
                                             ", not an object"};
    }
    return {JsonStatus::Object, std::move(value), {}};
  } catch (const nlohmann::json::exception& e) {
    return {JsonStatus::Malformed, {}, e.what()};
  }
}

bool writeJson(FileSystem& files, const std::filesystem::path& path,
               const nlohmann::json& value, std::string& error) {
  // Invalid UTF-8 in a string would make dump throw; it is replaced instead.
  std::string text = value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  // finish() adds the same newline, which keeps the two ways of writing identical.
  text += '\n';
  return writeJsonText(files, path, text, error);
}

bool writeJsonText(FileSystem& files, const std::filesystem::path& path, std::string_view text,
                   std::string& error) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  return files.writeAtomic(path, std::span<const std::uint8_t>(data, text.size()), error);
}

namespace {

constexpr std::size_t kIndent = 2;

}  // namespace

// At most 64 objects may be open at once, one for each bit of hasMembers_.
void JsonTextWriter::beginObject() {
  out_ += '{';
  ++depth_;
  // An earlier object at this depth may have left its bit set; uncleared, the first key here would
  // begin with a comma.
  hasMembers_ &= ~(std::uint64_t{1} << (depth_ - 1));
}

// An empty object closes as {} on the same line, as dump writes it. Closing a filled object at
// depth 2 lowers depth_ to 1, tests bit 1 and indents the brace by 2 spaces.
void JsonTextWriter::endObject() {
  --depth_;
  if ((hasMembers_ >> depth_ & 1u) != 0) {
    out_ += '\n';
    out_.append(kIndent * depth_, ' ');
  }
  out_ += '}';
}

// Needs an open object, since depth_ - 1 picks the bit, and must be followed by exactly one value.
// The comma is written before each later member, so none trails the last.
void JsonTextWriter::key(std::string_view name) {
  const std::uint64_t bit = std::uint64_t{1} << (depth_ - 1);
  out_ += (hasMembers_ & bit) != 0 ? ",\n" : "\n";
  hasMembers_ |= bit;
  out_.append(kIndent * depth_, ' ');
  quoted(name);
  out_ += ": ";
}

void JsonTextWriter::integer(std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run out
  // of room and its error code needs no check.
  char digits[24];
  const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
  out_.append(digits, result.ptr);
}

void JsonTextWriter::boolean(bool value) { out_ += value ? "true" : "false"; }

void JsonTextWriter::string(std::string_view value) { quoted(value); }

bool JsonTextWriter::finish() {
  out_ += '\n';
  return valid_;
}

void JsonTextWriter::quoted(std::string_view text) {
  out_ += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and miss the test
    // below.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = utf8SequenceLength(text.substr(i));
      if (length == 0) {
        valid_ = false;
        // Leaves the string unclosed: once valid_ is false the buffer is not JSON and must be
        // discarded.
        return;
      }
      out_.append(text.substr(i, length));
      i += length;
      continue;
    }
    switch (c) {
      case '\b': out_ += "\\b"; break;
      case '\t': out_ += "\\t"; break;
      case '\n': out_ += "\\n"; break;
      case '\f': out_ += "\\f"; break;
      case '\r': out_ += "\\r"; break;
      case '"': out_ += "\\\""; break;
      case '\\': out_ += "\\\\"; break;
      default:
        if (c <= 0x1F) {
          constexpr std::string_view kHex = "0123456789abcdef";
          out_ += "\\u00";
          out_ += kHex[c >> 4];
          out_ += kHex[c & 0xF];
        } else {
          out_ += static_cast<char>(c);
        }
    }
    ++i;
  }
  out_ += '"';
}

// Unsigned values are checked first, as nlohmann counts them as integers too. 3000000000 gives
// nothing, -2147483648 is accepted, and 1.0 is refused because it is stored as a float.
std::optional<std::int32_t> asInt32(const nlohmann::json& value) {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(kMax)) return std::nullopt;
    return static_cast<std::int32_t>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < kMin || number > kMax) return std::nullopt;
    return static_cast<std::int32_t>(number);
  }
  return std::nullopt;
}

std::string describeType(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::object: return "an object";
    case nlohmann::json::value_t::array: return "an array";
    case nlohmann::json::value_t::string: return "a string";
    case nlohmann::json::value_t::boolean: return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "an integer";
    case nlohmann::json::value_t::number_float: return "a float";
    case nlohmann::json::value_t::binary: return "binary data";
    case nlohmann::json::value_t::discarded: break;
  }
  return "not a value";
}

}  // namespace coinrig::platform::detail
