#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "boosts/AdInspect.h"
#include "coinrig/platform/Ads.h"
#include "coinrig/runtime/Component.h"

namespace coinrig::platform {
class Clock;
class PreferenceStore;
}

namespace coinrig::game {

class Score;

// Pays for the time the game was closed. While it runs, a clock stamp goes to "lastOn" every
// five seconds; at the next launch the seconds since that stamp times the offline rate are
// offered on the offline panel, and a rewarded ad can double them once. A clock found earlier
// than the stamp is tampering: a warning the first time, a negative payout after that.
//
// "lastOn" is local time cut to 32 bits, so a change of time zone would read as time away
// (or as a rollback) and a jump of a century would wrap. Beside it goes "lastOnUtc", whole
// UTC seconds since 0001-01-01 in full as decimal text: when present the time away is
// measured on it, and "lastOn" stays written exactly as before for the files that rely on it.
class OfflineIncome : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "OfflineIncome";
  template <class V>
  static void describe(V& v) {
    v.authored("score", &OfflineIncome::score);
    v.authored("menu", &OfflineIncome::menu);
    v.authored("offlineCoins", &OfflineIncome::offlineCoins);
    v.authored("offlinePercent", &OfflineIncome::offlinePercent);
    v.authored("doubleButton", &OfflineIncome::doubleButton);
    v.state("timeNow", &OfflineIncome::timeNow);
    v.state("prevTime", &OfflineIncome::prevTime);
    v.state("timeDiff", &OfflineIncome::timeDiff);
    v.state("warning", &OfflineIncome::warning);
    v.state("cheat", &OfflineIncome::cheat);
    v.state("scoreToAdd", &OfflineIncome::scoreToAdd);
    v.state("rewardedAd", &OfflineIncome::rewardedAd);
    v.optional("startSaveDelay", &OfflineIncome::startSaveDelay);
    v.optional("offlineTime", &OfflineIncome::offlineTime);
    v.op("startSave", &OfflineIncome::startSave);
    v.op("saveTime", &OfflineIncome::saveTime);
    v.op("add", &OfflineIncome::add);
    v.op("DoubleIncome", &OfflineIncome::DoubleIncome);
  }

  // Seconds after activation at which the payout is decided: by then every shop has put its
  // saved rates back into the ledger.
  static constexpr double kDecisionDelay = 0.05;
  static constexpr double kSavePeriod = 5;

  // Local whole seconds since 0001-01-01, kept to their low 32 bits: what "lastOn" holds.
  static std::int32_t clockStamp(const platform::Clock& clock);
  // Seconds from `earlier` to `later` in 32-bit wrap-around arithmetic, so the wrap of the
  // stamps cancels out.
  static std::int32_t stampDifference(std::int32_t later, std::int32_t earlier);
  // UTC whole seconds since 0001-01-01: what "lastOnUtc" holds.
  static std::int64_t utcStamp(const platform::Clock& clock);
  // The "lastOnUtc" stamp in `prefs`, when it holds a sound one written with the "lastOn"
  // beside it: only then is the time away read from it.
  static std::optional<std::int64_t> savedUtcStamp(const platform::PreferenceStore& prefs);

  void created() override;
  void activate() override;

  void saveTime();
  void startSave();
  void add();
  void DoubleIncome();
  void waitForLoad();

  void HandleRewardedAdLoaded();
  void HandleRewardedAdFailedToLoad(const std::string& message);
  void HandleRewardedAdOpening();
  void HandleRewardedAdFailedToShow(const std::string& message);
  void HandleUserEarnedReward(const platform::AdReward& reward);
  void HandleRewardedAdClosed();

 private:
  void showAmount();

  Score* score = nullptr;
  runtime::Element* menu = nullptr;
  runtime::Label* offlineCoins = nullptr;
  runtime::Label* offlinePercent = nullptr;
  runtime::Element* doubleButton = nullptr;
  runtime::Label* offlineTime = nullptr;  // how long the player was away
  std::int32_t timeNow = 0;
  std::int32_t prevTime = 0;
  std::int64_t timeDiff = 0;
  std::int32_t warning = 0;
  bool cheat = false;
  double scoreToAdd = 0;
  std::shared_ptr<platform::RewardedAd> rewardedAd;
  // When the screen data gives it, `startSave` runs this many seconds after the payout
  // decision, on every launch; negative leaves it to a control.
  double startSaveDelay = -1;

  std::int64_t createdUtc_ = 0;  // the UTC stamp of `timeNow`
  std::string text_;
};

}  // namespace coinrig::game
