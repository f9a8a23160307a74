#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace coinrig::platform {

class SimulatedAdService;
class SimulatedGamesService;

// What the phone's own ad and games screens would show, for a platform whose services have
// no screens of their own: the game draws them as screen data (see `ServiceOverlay`). A
// phone's services draw their own screens and hand the game none of this.
class ServiceScreens {
 public:
  enum class Games { None, SignIn, Leaderboard };
  virtual ~ServiceScreens() = default;

  // The ad playing now, an identity that tells one showing from the next; null when none.
  virtual const void* playingAd() const = 0;
  // How long a shown ad plays, in seconds.
  virtual double adPlaySeconds() const = 0;
  // Ends the playing ad early: no reward.
  virtual void closeAd() = 0;
  // Shows that failed so far; whether the last load that completed failed.
  virtual int adShowFailures() const = 0;
  virtual bool lastAdLoadFailed() const = 0;

  virtual Games gamesScreen() const = 0;
  virtual void closeGamesScreen() = 0;
  // The best score reported to each leaderboard.
  virtual const std::map<std::string, std::int64_t>& bestScores() const = 0;
};

// The screens of the local stand-ins.
class SimulatedServiceScreens final : public ServiceScreens {
 public:
  SimulatedServiceScreens(SimulatedAdService& ads, SimulatedGamesService& games) : ads_(ads), games_(games) {}
  const void* playingAd() const override;
  double adPlaySeconds() const override;
  void closeAd() override;
  int adShowFailures() const override;
  bool lastAdLoadFailed() const override;
  Games gamesScreen() const override;
  void closeGamesScreen() override;
  const std::map<std::string, std::int64_t>& bestScores() const override;

 private:
  SimulatedAdService& ads_;
  SimulatedGamesService& games_;
};

}  // namespace coinrig::platform
