/*
 * Lets a caller see and close what the simulated ad and games services are showing. Calls are
 * passed on to ads_ or games_, so the state stays with those services.
 */
#include "coinrig/platform/ServiceScreens.h"

#include "coinrig/platform/Ads.h"
#include "coinrig/platform/Games.h"

namespace coinrig::platform {

// The pointer carries no ownership; it tells which ad is playing, and is null when playing() is
// empty.
const void* SimulatedServiceScreens::playingAd() const { return ads_.playing().get(); }

double SimulatedServiceScreens::adPlaySeconds() const { return secondsFromTicks(kSimulatedAdPlayTime); }

void SimulatedServiceScreens::closeAd() { ads_.closePlaying(); }

int SimulatedServiceScreens::adShowFailures() const { return ads_.showFailures(); }

bool SimulatedServiceScreens::lastAdLoadFailed() const { return ads_.lastLoadFailed(); }

ServiceScreens::Games SimulatedServiceScreens::gamesScreen() const {
  switch (games_.screen()) {
    case SimulatedGamesService::Screen::SignIn: return Games::SignIn;
    case SimulatedGamesService::Screen::Leaderboard: return Games::Leaderboard;
    // Leaves the switch for the final return, which also covers a value outside the enum.
    case SimulatedGamesService::Screen::None: break;
  }
  return Games::None;
}

void SimulatedServiceScreens::closeGamesScreen() { games_.closeLeaderboard(); }

const std::map<std::string, std::int64_t>& SimulatedServiceScreens::bestScores() const { return games_.bestScores(); }

}  // namespace coinrig::platform
