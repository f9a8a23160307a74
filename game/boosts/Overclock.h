#pragma once

#include <memory>
#include <string>

#include "boosts/AdInspect.h"
#include "coinrig/platform/Ads.h"
#include "coinrig/platform/Time.h"
#include "coinrig/runtime/Component.h"

namespace coinrig::game {

class Score;
class SlideMenu;

// Sells a fifteen-minute income boost for a rewarded ad: the ledger's multiplier is 1.5, the
// button shows its boosted picture, a label counts down in minutes and seconds on the UTC
// clock, and the per-second label pulses. The boost lives in memory only.
class Overclock : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "Overclock";
  template <class V>
  static void describe(V& v) {
    v.authored("score", &Overclock::score);
    v.state("startTime", &Overclock::startTime);
    v.state("timeLeft", &Overclock::timeLeft);
    v.authored("overClockButton", &Overclock::overClockButton);
    v.authored("overClockMenu", &Overclock::overClockMenu);
    v.authored("adFailed", &Overclock::adFailed);
    v.authored("nonOverClocked", &Overclock::nonOverClocked);
    v.authored("overClockedSprite", &Overclock::overClockedSprite);
    v.authored("overClockText", &Overclock::overClockText);
    v.state("rewardedAd", &Overclock::rewardedAd);
    v.state("overclockImage", &Overclock::overclockImage);
    v.state("overClockSlide", &Overclock::overClockSlide);
    v.authored("perSecondText", &Overclock::perSecondText);
    v.optional("scale", &Overclock::scale);
    v.state("overClocked", &Overclock::overClocked);
    v.state("secondsToAdd", &Overclock::secondsToAdd);
    v.state("retryDelay", &Overclock::retryDelay);
    v.op("requestAd", &Overclock::requestAd);
    v.op("watchAd", &Overclock::watchAd);
    v.op("LoadRewardBasedAd", &Overclock::LoadRewardBasedAd);
  }

  static constexpr platform::Ticks kBoostLength = platform::kTicksPerSecond * 15 * 60;
  static constexpr double kTickPeriod = 0.5;
  static constexpr float kBoostedMultiplier = 1.5f;
  static constexpr float kPulseLow = 0.7f;
  // A failed ad is asked for again after 1 s, then 2 s, 4 s and so on up to a minute, so
  // that a device without fill does not load ads in a busy loop. A load that succeeds
  // starts the count again.
  static constexpr double kFirstRetryDelay = 1;
  static constexpr double kLongestRetryDelay = 60;

  // "mm:ss" of a positive span: its minutes and seconds components, fractions dropped.
  static void writeCountdown(std::string& out, platform::Ticks remaining);

  void activate() override;
  void fixedStep() override;

  void LoadRewardBasedAd();
  void requestAd();
  void watchAd();
  bool isOverClocked() const { return overClocked; }
  void startOverClock();
  void removeTime();

  void HandleRewardedAdLoaded();
  void HandleRewardedAdFailedToLoad(const std::string& message);
  void HandleRewardedAdOpening();
  void HandleRewardedAdFailedToShow(const std::string& message);
  void HandleUserEarnedReward(const platform::AdReward& reward);
  void HandleRewardedAdClosed();

  bool boosted() const { return overClocked; }

 private:
  void subscribe(platform::RewardedAd& ad);
  void retryLater();

  Score* score = nullptr;
  platform::DateTime startTime;
  platform::DateTime timeLeft;
  runtime::Element* overClockButton = nullptr;
  runtime::Element* overClockMenu = nullptr;
  runtime::Element* adFailed = nullptr;
  std::string nonOverClocked;
  std::string overClockedSprite;
  runtime::Label* overClockText = nullptr;
  std::shared_ptr<platform::RewardedAd> rewardedAd;
  runtime::Image* overclockImage = nullptr;
  SlideMenu* overClockSlide = nullptr;
  runtime::Element* perSecondText = nullptr;
  float scale = 1;
  bool overClocked = false;
  double secondsToAdd = 0;
  // The wait before the next retry after a failure.
  double retryDelay = kFirstRetryDelay;

  bool adLoading_ = false;
  runtime::TimerHandle countdown_;
  runtime::TimerHandle retry_;
  std::string text_;
};

}  // namespace coinrig::game
