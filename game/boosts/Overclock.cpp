/*
 * Trades a watched rewarded ad for a timed income multiplier and drives the visuals that go with
 * it. On activation an ad is requested and subscribed to; watchAd shows it once loaded, and the
 * reward callback starts the boost. A repeating countdown then sets the multiplier, the label and
 * the pulse target until the end instant passes, while the fixed step eases the per-second label
 * toward that target. Failures to load or show lead to a delayed new request; closing an ad only
 * logs and requests no successor.
 */
#include "boosts/Overclock.h"

#include <algorithm>

#include "boosts/AdEvents.h"
#include "coinrig/platform/Clock.h"
#include "coinrig/platform/Log.h"
#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Runtime.h"
#include "numbers/NumberPattern.h"
#include "economy/Score.h"
#include "economy/Tally.h"
#include "shell/SlideMenu.h"

namespace coinrig::game {

namespace {

// Keeps the last two decimal digits: 7 gives "07", 125 gives "25". The value must not be negative,
// or the characters fall outside the digits.
void appendTwoDigits(std::string& out, std::int64_t value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

}  // namespace

// A remainder of 899.5 s gives "14:59". Hours are dropped, so a full hour would read "00:00", as
// does the last fraction of a second.
void Overclock::writeCountdown(std::string& out, platform::Ticks remaining) {
  const std::int64_t wholeSeconds = remaining / platform::kTicksPerSecond;
  appendTwoDigits(out, wholeSeconds / 60 % 60);
  out += ':';
  appendTwoDigits(out, wholeSeconds % 60);
}

void Overclock::activate() {
  overclockImage = overClockButton->image();
  overClockSlide = overClockMenu->getComponent<SlideMenu>();
  // The ad service was started by the offline income on this screen.
  platform::Services& s = services();
  rewardedAd = s.ads.createRewardedAd(s.settings.rewardedAdUnitId);
  adLoading_ = true;
  rewardedAd->load();
  subscribe(*rewardedAd);
  listenFixedStep();
}

void Overclock::subscribe(platform::RewardedAd& ad) {
  platform::RewardedAdEvents& events = ad.events;
  followRewardedAd(events, *this, [this](auto callback) { return whileAlive(std::move(callback)); });
}

void Overclock::LoadRewardBasedAd() {
  // A waiting retry is dropped first, so a request made by hand is not followed by a second one
  // from the timer.
  cancel(retry_);
  retry_ = {};
  platform::Services& s = services();
  rewardedAd = s.ads.createRewardedAd(s.settings.rewardedAdUnitId);
  adLoading_ = true;
  rewardedAd->load();
  subscribe(*rewardedAd);
}

void Overclock::requestAd() {
  // The button asks for a fresh ad only when the last one is used up or failed; a loaded or
  // loading ad is kept.
  if (adLoading_ || (rewardedAd && rewardedAd->isLoaded())) return;
  LoadRewardBasedAd();
}

void Overclock::watchAd() {
  if (overClocked) return;
  if (rewardedAd && rewardedAd->isLoaded()) rewardedAd->show();
}

void Overclock::startOverClock() {
  if (overclockImage != nullptr) overclockImage->setPicture(overClockedSprite);
  const platform::Clock& clock = services().clock;
  startTime = clock.utcNow();
  // Despite its name this holds the instant the boost ends, not a span; removeTime subtracts the
  // current time from it.
  timeLeft = platform::DateTime{clock.utcNow().ticks + kBoostLength};
  // A second reward restarts the full length; two countdowns at once would flip the pulse target
  // twice per period.
  cancel(countdown_);
  countdown_ = repeat(0, kTickPeriod, [this] { removeTime(); });
  if (overClockSlide != nullptr) overClockSlide->OpenClose();
}

void Overclock::removeTime() {
  const platform::Ticks remaining = timeLeft.ticks - services().clock.utcNow().ticks;
  if (remaining <= 0) {
    overClocked = false;
    score->setOverClock(1);
    if (overclockImage != nullptr) overclockImage->setPicture(nonOverClocked);
    overClockText->setText("");
    cancel(countdown_);
    countdown_ = {};
    return;
  }
  overClocked = true;
  score->setOverClock(kBoostedMultiplier);
  // An authored target other than the two pulse ends is left alone.
  if (scale == 1.0f) {
    scale = kPulseLow;
  } else if (scale == kPulseLow) {
    scale = 1.0f;
  }
  text_.clear();
  writeCountdown(text_, remaining);
  overClockText->setText(text_);
}

void Overclock::fixedStep() {
  runtime::Vec3 current = perSecondText->localScale();
  if (!overClocked) {
    perSecondText->setLocalScale({1, 1, current.z});
    return;
  }
  // The cap at 1 keeps a long step from overshooting: a 0.02 s step covers 8% of the gap, one of
  // 0.25 s or more lands on the target.
  const float factor = std::min(4.0f * fixedDeltaTime(), 1.0f);
  current.x += (scale - current.x) * factor;
  current.y += (scale - current.y) * factor;
  perSecondText->setLocalScale(current);
}

void Overclock::retryLater() {
  // Old ads keep their subscriptions, so a second failure may arrive while a retry waits.
  if (retry_ && runtime().loop().pending(retry_)) return;
  const double wait = retryDelay;
  // Doubled only when a retry is really scheduled, so duplicate failures do not lengthen the wait:
  // 1, 2, 4, 8, 16, 32, then 60.
  retryDelay = std::min(retryDelay * 2, kLongestRetryDelay);
  services().log.info("Rewarded ad requested again in " + formatNumber(wait, "") + " s");
  retry_ = delay(wait, [this] {
    retry_ = {};
    LoadRewardBasedAd();
  });
}

void Overclock::HandleRewardedAdLoaded() {
  adLoading_ = false;
  retryDelay = kFirstRetryDelay;
  services().log.info("HandleRewardedAdLoaded event received");
}

void Overclock::HandleRewardedAdFailedToLoad(const std::string& message) {
  adLoading_ = false;
  services().log.info("HandleRewardedAdFailedToLoad event received with message: " + message);
  retryLater();
}

void Overclock::HandleRewardedAdOpening() {
  services().log.info("HandleRewardedAdOpening event received");
}

void Overclock::HandleRewardedAdFailedToShow(const std::string& message) {
  services().log.info("HandleRewardedAdFailedToShow event received with message: " + message);
  retryLater();
}

void Overclock::HandleUserEarnedReward(const platform::AdReward& reward) {
  services().log.info("HandleRewardedAdRewarded event received for " + formatNumber(reward.amount, "") +
                      " " + reward.type);
  startOverClock();
  runtime().extension<Tally>().overclock();
}

void Overclock::HandleRewardedAdClosed() {
  services().log.info("HandleRewardedAdClosed event received");
}

}  // namespace coinrig::game
