#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "coinrig/platform/Time.h"

namespace coinrig::platform {

class Scheduler;

struct AdReward {
  double amount = 0;
  std::string type;
};

// Event handlers of one rewarded ad. Each event may have several subscribers, called in
// subscription order.
struct RewardedAdEvents {
  std::vector<std::function<void()>> loaded;
  std::vector<std::function<void(const std::string& message)>> failedToLoad;
  std::vector<std::function<void()>> opening;
  std::vector<std::function<void(const std::string& message)>> failedToShow;
  std::vector<std::function<void(const AdReward&)>> earnedReward;
  std::vector<std::function<void()>> closed;
};

// One rewarded ad. Dropping the last reference cancels every event still to come.
class RewardedAd {
 public:
  virtual ~RewardedAd() = default;
  // Begins loading with an empty request.
  virtual void load() = 0;
  virtual bool isLoaded() const = 0;
  // Plays the ad if it is loaded; an ad that has been shown is used up.
  virtual void show() = 0;
  RewardedAdEvents events;
};

class AdService {
 public:
  virtual ~AdService() = default;
  virtual void initialize(std::function<void()> done) = 0;
  virtual std::shared_ptr<RewardedAd> createRewardedAd(const std::string& unitId) = 0;
};

enum class AdMode { Fill, NoFill, NoShow };

// How long the stand-in takes to load an ad and how long a shown ad plays (the window's
// countdown starts from the latter when playing() turns up a new ad).
inline constexpr Ticks kSimulatedAdLoadTime = 1 * kTicksPerSecond;
inline constexpr Ticks kSimulatedAdPlayTime = 5 * kTicksPerSecond;

// Local stand-in: with Fill a load completes 1 s after it begins; a shown ad plays 5 s, then
// raises the reward (amount 1, type "coins") and then closed. NoFill fails every load after
// 1 s with "No fill"; NoShow loads but fails every show at once with "Ad failed to show".
//
// Every event is delivered through the scheduler, never from inside the call that caused
// it: "at once" means a zero delay. A show on a loaded ad uses it up (isLoaded turns false
// at the call), whether it then plays or fails; a show on an ad that is not loaded does
// nothing. A load while one is pending, or on a loaded ad, does nothing. The mode is read
// when a load or show begins. Ads may outlive the service.
class SimulatedAdService final : public AdService {
 public:
  explicit SimulatedAdService(Scheduler& scheduler);
  void initialize(std::function<void()> done) override;
  std::shared_ptr<RewardedAd> createRewardedAd(const std::string& unitId) override;

  void setMode(AdMode mode);
  AdMode mode() const;
  // The ad that is playing now, if any: the window shows it as an overlay.
  std::shared_ptr<RewardedAd> playing() const;
  // Closes the playing ad before its end: only closed is raised, no reward.
  void closePlaying();
  // Shows that failed so far, and whether the last load that completed failed: what a
  // notice tells the player.
  int showFailures() const;
  bool lastLoadFailed() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace coinrig::platform
