/*
 * Builds the deployment settings by laying up to two JSON files over the defaults, the content
 * file first and the user's file second. applyFile() reads one file and applyObject() copies its
 * known string keys into the shared settings object, so a later file replaces single values and
 * leaves the rest standing. Problems are logged and skipped, and loading still returns a result.
 */
#include "coinrig/platform/Settings.h"

#include <array>
#include <string>

#include <fmt/format.h>

#include "JsonFile.h"
#include "coinrig/platform/Log.h"

namespace coinrig::platform {
namespace {

struct SettingKey {
  const char* name;
  std::string DeploymentSettings::*field;
};

// The size must match the rows: a spare slot would hold a null name, which findKey() would then
// compare against.
constexpr std::array<SettingKey, 4> kKeys{{
    {"rewardedAdUnitId", &DeploymentSettings::rewardedAdUnitId},
    {"gamesAppId", &DeploymentSettings::gamesAppId},
    {"leaderboardAndroid", &DeploymentSettings::leaderboardAndroid},
    {"leaderboardIos", &DeploymentSettings::leaderboardIos},
}};

// The result points into the static table, so it stays valid; null means the name is unknown. Case
// matters in the match.
const SettingKey* findKey(const std::string& name) {
  for (const SettingKey& key : kKeys) {
    if (name == key.name) return &key;
  }
  return nullptr;
}

// Takes every known string key of `object` into `settings`; the rest is logged.
void applyObject(const nlohmann::json& object, const std::filesystem::path& file, Log& log,
                 DeploymentSettings& settings) {
  for (const auto& [name, value] : object.items()) {
    const SettingKey* key = findKey(name);
    if (key == nullptr) {
      log.error(fmt::format("Settings file {}: unknown key \"{}\" ignored", file.string(), name));
    } else if (!value.is_string()) {
      log.error(fmt::format("Settings file {}: \"{}\" is {}, not a string; ignored",
                            file.string(), name, detail::describeType(value)));
    } else {
      // An empty string is a value too and replaces what an earlier file set.
      settings.*(key->field) = value.get<std::string>();
    }
  }
}

// Lays one settings file over `settings`.
void applyFile(FileSystem& files, Log& log, const std::filesystem::path& file,
               bool missingIsNormal, DeploymentSettings& settings) {
  // Only the Object status changes the settings; after the others they stand as the earlier file
  // left them.
  const detail::JsonFile read = detail::readJsonObject(files, file);
  switch (read.status) {
    case detail::JsonStatus::Missing:
      if (!missingIsNormal) log.error(fmt::format("Settings file {} not found", file.string()));
      return;
    case detail::JsonStatus::Unreadable:
      log.error(fmt::format("Settings file {} cannot be read: {}", file.string(), read.reason));
      return;
    case detail::JsonStatus::Malformed:
      log.error(fmt::format("Settings file {} is malformed: {}", file.string(), read.reason));
      return;
    case detail::JsonStatus::Object:
      applyObject(read.object, file, log, settings);
      return;
  }
}

}  // namespace

DeploymentSettings loadDeploymentSettings(FileSystem& files, Log& log,
                                          const std::filesystem::path& contentFile,
                                          const std::filesystem::path& userFile) {
  DeploymentSettings settings;
  // The order decides who wins: a gamesAppId in both files ends up with the user's value.
  applyFile(files, log, contentFile, false, settings);
  // Most players have no file of their own; only a broken one deserves a line.
  if (!userFile.empty()) applyFile(files, log, userFile, true, settings);
  return settings;
}

}  // namespace coinrig::platform
