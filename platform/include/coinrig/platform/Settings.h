#pragma once

#include <filesystem>
#include <string>

namespace coinrig::platform {

class FileSystem;
class Log;

// Values that come with the deployment, never written in code.
struct DeploymentSettings {
  std::string rewardedAdUnitId;
  std::string gamesAppId;
  std::string leaderboardAndroid;  // `leaderboard_highscore`
  std::string leaderboardIos;
};

// Reads content/settings.json, then lets a user file (if it exists) override any key.
// A missing or malformed file is logged; what could be read is kept.
DeploymentSettings loadDeploymentSettings(FileSystem& files, Log& log,
                                          const std::filesystem::path& contentFile,
                                          const std::filesystem::path& userFile);

}  // namespace coinrig::platform
