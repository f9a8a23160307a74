#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "coinrig/platform/OnlineGames.h"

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

  // A board kept by a server (none for the local stand-in): the period shown, its entries and
  // the player's rank text ("#12", "unranked"), and the code that signs another device in.
  virtual const OnlineBoard* onlineBoard() const { return nullptr; }
  virtual std::string rankText() const { return {}; }
  virtual void choosePeriod(BoardPeriod) {}
  virtual std::string linkCode() const { return {}; }
  virtual void requestLinkCode() {}
  // The player's name on the boards; a new one (checked already); a code from another device.
  virtual std::string playerName() const { return {}; }
  virtual void rename(const std::string& /*name*/) {}
  virtual void link(const std::string& /*code*/) {}
  // Another device saved since this one did: both rigs, until the player keeps one (`ours`,
  // or the other's); an answer to the choice is awaited while choosingRig().
  virtual const CloudSaveConflict* cloudConflict() const { return nullptr; }
  virtual bool choosingRig() const { return false; }
  virtual void chooseRig(bool /*ours*/) {}
  // Counts the changes to all of the above, from 1.
  virtual std::uint64_t onlineRevision() const { return 0; }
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

// The simulated ads beside the games service on our own server (native builds).
class OnlineServiceScreens final : public ServiceScreens {
 public:
  // `chooseRig` carries out the player's choice in a conflict (the host installs a rig).
  OnlineServiceScreens(SimulatedAdService& ads, OnlineGamesService& games, std::function<void(bool ours)> chooseRig)
      : ads_(ads), games_(games), chooseRig_(std::move(chooseRig)) {}
  const void* playingAd() const override;
  double adPlaySeconds() const override;
  void closeAd() override;
  int adShowFailures() const override;
  bool lastAdLoadFailed() const override;
  Games gamesScreen() const override;
  void closeGamesScreen() override { games_.closeScreen(); }
  const std::map<std::string, std::int64_t>& bestScores() const override { return games_.bestScores(); }
  const OnlineBoard* onlineBoard() const override { return &games_.board(); }
  std::string rankText() const override { return games_.rankText(); }
  void choosePeriod(BoardPeriod period) override { games_.choosePeriod(period); }
  std::string linkCode() const override { return games_.linkCode(); }
  void requestLinkCode() override { games_.requestLinkCode(); }
  std::string playerName() const override { return games_.playerName(); }
  void rename(const std::string& name) override { games_.rename(name, nullptr); }
  void link(const std::string& code) override { games_.link(code, nullptr); }
  const CloudSaveConflict* cloudConflict() const override { return games_.conflict() ? &*games_.conflict() : nullptr; }
  bool choosingRig() const override { return games_.choosing(); }
  void chooseRig(bool ours) override {
    if (chooseRig_) chooseRig_(ours);
  }
  std::uint64_t onlineRevision() const override { return games_.revision(); }

 private:
  SimulatedAdService& ads_;
  OnlineGamesService& games_;
  std::function<void(bool ours)> chooseRig_;
};

}  // namespace coinrig::platform
