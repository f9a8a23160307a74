#include "boosts/OfflineIncome.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "boosts/AdEvents.h"
#include "boosts/Duration.h"
#include "coinrig/platform/Clock.h"
#include "coinrig/platform/Log.h"
#include "coinrig/platform/Preferences.h"
#include "coinrig/platform/Services.h"
#include "numbers/NumberPattern.h"
#include "coinrig/runtime/Runtime.h"
#include "economy/Score.h"
#include "economy/Tally.h"

namespace coinrig::game {

namespace {

constexpr const char* kLastOnKey = "lastOn";
constexpr const char* kLastOnUtcKey = "lastOnUtc";
// The "lastOn" written together with "lastOnUtc": a build without the UTC stamp, or a store
// put together from two, changes "lastOn" alone, and the UTC stamp no longer belongs to it.
constexpr const char* kLastOnUtcForKey = "lastOnUtcFor";
constexpr const char* kWarningKey = "warning";
constexpr const char* kWarningText = "CHEATER! ONLY WARNING!";

// The UTC stamp kept beside "lastOn", when there is a sound one.
std::optional<std::int64_t> parseUtcStamp(const std::string& text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value <= 0) return std::nullopt;
  return value;
}

// Whether the UTC stamp was written with this "lastOn".
bool utcStampBelongsTo(const platform::PreferenceStore& prefs, std::int32_t lastOn) {
  // 0: written before the pair was kept, always together with "lastOn".
  const std::int32_t writtenWith = prefs.getInt(kLastOnUtcForKey);
  return writtenWith == 0 || writtenWith == lastOn;
}

// The UTC stamp, when there is a sound one written with this "lastOn".
std::optional<std::int64_t> readUtcStamp(const platform::PreferenceStore& prefs, platform::Log& log,
                                         std::int32_t lastOn) {
  const std::string text = prefs.getString(kLastOnUtcKey);
  if (text.empty()) return std::nullopt;
  if (!utcStampBelongsTo(prefs, lastOn)) {
    log.info(R"(Preference "lastOn" changed since "lastOnUtc" was written; the time away is read from "lastOn")");
    return std::nullopt;
  }
  const std::optional<std::int64_t> value = parseUtcStamp(text);
  // One literal: g++ 12 at -O3 warns falsely (array-bounds) on the concatenation.
  if (!value) log.error(R"(Preference "lastOnUtc" is not a time stamp; the time away is read from "lastOn")");
  return value;
}

void writeStamps(platform::PreferenceStore& prefs, std::int32_t local, std::int64_t utc) {
  // Both in one write of the file, every few seconds.
  const platform::PreferenceStore::Batch batch(prefs);
  prefs.setInt(kLastOnKey, local);
  prefs.setInt(kLastOnUtcForKey, local);
  char digits[24];
  const auto written = std::to_chars(std::begin(digits), std::end(digits), utc);
  prefs.setString(kLastOnUtcKey, std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
}

}  // namespace

std::int64_t OfflineIncome::utcStamp(const platform::Clock& clock) {
  return clock.utcNow().ticks / platform::kTicksPerSecond;
}

std::optional<std::int64_t> OfflineIncome::savedUtcStamp(const platform::PreferenceStore& prefs) {
  if (!utcStampBelongsTo(prefs, prefs.getInt(kLastOnKey))) return std::nullopt;
  return parseUtcStamp(prefs.getString(kLastOnUtcKey));
}

std::int32_t OfflineIncome::clockStamp(const platform::Clock& clock) {
  const std::int64_t seconds = clock.localNow().ticks / platform::kTicksPerSecond;
  // The count is far past 32 bits, so the stamp may well be negative: 63000000000 seconds becomes
  // -1424509440. Only differences between stamps mean anything.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(seconds));
}

std::int32_t OfflineIncome::stampDifference(std::int32_t later, std::int32_t earlier) {
  // Subtracting as unsigned avoids signed overflow: from 2147483647 to -2147483647 gives 2.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(later) - static_cast<std::uint32_t>(earlier));
}

void OfflineIncome::created() {
  // Taken at creation, before the decision delay, so that a forfeited absence restarts the count
  // from the launch itself.
  timeNow = clockStamp(services().clock);
  createdUtc_ = utcStamp(services().clock);
}

void OfflineIncome::activate() {
  platform::Services& s = services();
  warning = s.prefs.getInt(kWarningKey);
  // The one place that starts the ad service; the overclock relies on it.
  s.ads.initialize([] {});
  rewardedAd = s.ads.createRewardedAd(s.settings.rewardedAdUnitId);
  rewardedAd->load();

  platform::RewardedAdEvents& events = rewardedAd->events;
  followRewardedAd(events, *this, [this](auto callback) { return whileAlive(std::move(callback)); });

  delay(kDecisionDelay, [this] { waitForLoad(); });
}

void OfflineIncome::waitForLoad() {
  platform::PreferenceStore& prefs = services().prefs;
  const std::int32_t lastOn = prefs.getInt(kLastOnKey);
  const double rate = score->getOffline();
  if (lastOn == 0 || !(rate > 0)) {
    // Nothing earned: the time away is forfeited and the clock starts from this launch.
    writeStamps(prefs, timeNow, createdUtc_);
    timeDiff = 0;
  } else {
    prevTime = lastOn;
    const platform::Clock& clock = services().clock;
    // Without a UTC stamp (saved by an older version) the local one still counts.
    const std::optional<std::int64_t> lastOnUtc = readUtcStamp(prefs, services().log, lastOn);
    timeDiff = lastOnUtc ? utcStamp(clock) - *lastOnUtc : stampDifference(clockStamp(clock), prevTime);
    scoreToAdd = rate * static_cast<double>(timeDiff);
  }

  if (timeDiff < 0 && warning == 0) {
    menu->setActive(true);
    scoreToAdd = 0;
    offlineCoins->setText(kWarningText);
    // Nothing is paid, so there is nothing to double.
    doubleButton->setActive(false);
    if (offlineTime != nullptr) offlineTime->setText("");
    warning += 1;
    prefs.setInt(kWarningKey, warning);
    cheat = true;
  } else if (scoreToAdd != 0) {
    // A later rollback lands here too: the negative amount is shown and collected.
    menu->setActive(true);
    showAmount();
  }

  if (startSaveDelay >= 0) delay(startSaveDelay, [this] { startSave(); });
}

void OfflineIncome::showAmount() {
  text_.clear();
  const bool letters = services().prefs.getString("formatString") == kLettersPattern;
  appendNumber(text_, scoreToAdd, Precision::Double,
               scoreToAdd >= 10000 ? (letters ? kLettersPattern : "0.000E0") : std::string_view("##.#"));
  text_ += " Coins";
  offlineCoins->setText(text_);

  if (offlineTime != nullptr) {
    offlineTime->setText(timeDiff >= 0 ? "Away " + spokenDuration(timeDiff)
                                       : "Clock set back " + spokenDuration(-static_cast<std::int64_t>(timeDiff)));
  }

  text_.clear();
  // The share as bought, in tenths of a percent: the sum of the power supplies' float steps
  // times 100 reads 70.00001.
  const float percent = std::round(score->getOfflinePercent() * 1000.0f) / 10.0f;
  appendNumber(text_, static_cast<double>(percent), Precision::Single, "");
  text_ += "% OF OFFLINE";
  offlinePercent->setText(text_);
}

void OfflineIncome::saveTime() {
  timeNow = clockStamp(services().clock);
  writeStamps(services().prefs, timeNow, utcStamp(services().clock));
}

void OfflineIncome::startSave() { repeat(0, kSavePeriod, [this] { saveTime(); }); }

void OfflineIncome::add() { score->addOffline(scoreToAdd); }

// Does nothing until the ad has loaded. Showing it changes no amount by itself; that waits for
// HandleUserEarnedReward.
void OfflineIncome::DoubleIncome() {
  if (rewardedAd && rewardedAd->isLoaded()) rewardedAd->show();
}

void OfflineIncome::HandleRewardedAdLoaded() {
  services().log.info("HandleRewardedAdLoaded event received");
}

void OfflineIncome::HandleRewardedAdFailedToLoad(const std::string& message) {
  services().log.info("HandleRewardedAdFailedToLoad event received with message: " + message);
}

void OfflineIncome::HandleRewardedAdOpening() {
  services().log.info("HandleRewardedAdOpening event received");
}

void OfflineIncome::HandleRewardedAdFailedToShow(const std::string& message) {
  services().log.info("HandleRewardedAdFailedToShow event received with message: " + message);
}

// The reward's own amount is only logged, since the factor is fixed at 2: 9000 becomes 18000. It
// has to arrive before `add` to affect the payment.
void OfflineIncome::HandleUserEarnedReward(const platform::AdReward& reward) {
  platform::Log& log = services().log;
  log.info("HandleRewardedAdRewarded event received for " + formatNumber(reward.amount, "") + " " +
           reward.type);
  // The label keeps the undoubled figure; `add` pays the doubled one.
  scoreToAdd *= 2;
  runtime().extension<Tally>().doubledOffline();
  log.info("score doubled: " + formatNumber(scoreToAdd, ""));
}

// Closing changes nothing, so an ad left before its reward keeps the single amount.
void OfflineIncome::HandleRewardedAdClosed() {
  services().log.info("HandleRewardedAdClosed event received");
}

}  // namespace coinrig::game
