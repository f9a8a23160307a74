#include "JsonFile.h"

#include <limits>

namespace coinrig::platform::detail {

JsonFile readJsonObject(FileSystem& files, const std::filesystem::path& path) {
  if (!files.exists(path)) return {};
  std::string error;
  const auto bytes = files.readAll(path, error);
  if (!bytes) return {JsonStatus::Unreadable, {}, error};
  try {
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
  text += '\n';
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  return files.writeAtomic(path, std::span<const std::uint8_t>(data, text.size()), error);
}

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
