#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// Local stand-in: with Fill a load completes 1 s after it begins; a shown ad plays 5 s, then
// raises the reward (amount 1, type "coins") and then closed. NoFill fails every load after
// 1 s with "No fill"; NoShow loads but fails every show at once with "Ad failed to show".
class SimulatedAdService final : public AdService {
 public:
  explicit SimulatedAdService(Scheduler& scheduler);
  void initialize(std::function<void()> done) override;
  std::shared_ptr<RewardedAd> createRewardedAd(const std::string& unitId) override;

  void setMode(AdMode mode) { mode_ = mode; }
  AdMode mode() const { return mode_; }
  // The ad that is playing now, if any: the window shows it as an overlay.
  std::shared_ptr<RewardedAd> playing() const;
  // Closes the playing ad before its end: only closed is raised, no reward.
  void closePlaying();

 private:
  struct State;
  Scheduler& scheduler_;
  AdMode mode_ = AdMode::Fill;
  std::shared_ptr<State> state_;
};

}  // namespace coinrig::platform
