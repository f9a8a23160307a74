#pragma once

// Reading and writing the small JSON files of the platform layer through FileSystem.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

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

// An integer that fits in 32 bits; floats, booleans and everything else give nothing.
std::optional<std::int32_t> asInt32(const nlohmann::json& value);

// The JSON type's name as a reader would say it ("a float", "an array").
std::string describeType(const nlohmann::json& value);

}  // namespace coinrig::platform::detail
