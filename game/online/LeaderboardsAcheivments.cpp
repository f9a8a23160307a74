/*
 * Connects the player to the platform's games service. Creating the component starts the
 * app-services check and, on Android or iOS, a sign-in unless a session already exists. Automatic
 * and requested sign-ins end in the same callback, which just logs the outcome, so the signed-in
 * state is read from isAuthenticated() each time it is needed.
 */
#include "online/LeaderboardsAcheivments.h"

#include <string>

#include "coinrig/platform/Games.h"
#include "coinrig/platform/Log.h"
#include "coinrig/platform/Services.h"

namespace coinrig::game {

using platform::PlatformId;

void LeaderboardsAcheivments::created() {
  platform::Services& s = services();
  s.appServices.checkAndFixDependencies(whileAlive([&log = s.log](platform::AppServicesStatus status) {
    if (status == platform::AppServicesStatus::Available) return;
    log.error("Could not resolve all app-services dependencies: " +
              std::string(platform::appServicesStatusName(status)));
  }));

  // A player who is still signed in from an earlier launch needs no new sign-in.
  if (s.platform == PlatformId::Android) {
    if (s.games.isAuthenticated()) return;
    s.games.initialize();
    // Android passes true here, while the sign-in control passes false so that the service may
    // show its screen. initialize() has to come before this call.
    s.games.authenticate(true, whileAlive([this](bool success) { SignInCallback(success); }));
  } else if (s.platform == PlatformId::IOS) {
    if (s.games.isAuthenticated()) return;
    s.games.authenticate(false, whileAlive([this](bool success) { SignInCallback(success); }));
  }
}

void LeaderboardsAcheivments::SignIn() {
  platform::GamesService& games = services().games;
  if (games.isAuthenticated()) {
    games.signOut();
    return;
  }
  games.authenticate(false, whileAlive([this](bool success) { SignInCallback(success); }));
}

void LeaderboardsAcheivments::SignInCallback(bool success) {
  services().log.info(success ? "Signed in!" : "Sign-in failed...");
}

void LeaderboardsAcheivments::ShowLeaderboards() {
  platform::Services& s = services();
  if (s.platform == PlatformId::Android) {
    if (s.games.isAuthenticated()) {
      s.games.showLeaderboard();
    } else {
      s.log.info("Cannot show leaderboard: not authenticated");
    }
  } else if (s.platform == PlatformId::IOS) {
    // Unlike Android, iOS gets the request even when the player is not signed in.
    s.games.showLeaderboard();
  }
}

}  // namespace coinrig::game
