#pragma once

#include <string>

#include "coinrig/platform/Settings.h"

namespace coinrig::game {

// The games-service identifiers of this deployment. They come with the registration of the
// game at the games service, so they are read from the deployment settings
// (content/settings.json, overridable per data directory) and never written into the code.
class GPGSIds {
 public:
  // The Android games service's high-score leaderboard.
  static const std::string& leaderboard_highscore(const platform::DeploymentSettings& settings) {
    return settings.leaderboardAndroid;
  }
  // The same leaderboard at the iOS games service.
  static const std::string& leaderboard_highscore_ios(const platform::DeploymentSettings& settings) {
    return settings.leaderboardIos;
  }
  // The application's identifier at the games service.
  static const std::string& app_id(const platform::DeploymentSettings& settings) {
    return settings.gamesAppId;
  }
};

}  // namespace coinrig::game
