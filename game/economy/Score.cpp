#include "economy/Score.h"

#include <cmath>
#include <limits>

#include "coinrig/platform/Games.h"
#include "coinrig/platform/Log.h"
#include "coinrig/platform/Preferences.h"
#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Runtime.h"
#include "numbers/NumberPattern.h"
#include "economy/ScoreFormat.h"
#include "economy/Tally.h"
#include "online/GPGSIds.h"
#include "persistence/SaveLoad.h"
#include "thermal/SystemHeat.h"

namespace coinrig::game {

namespace {

persistence::SaveLoad& saveLoad(runtime::Runtime& runtime) {
  return runtime.extension<persistence::SaveLoad>();
}

// The leaderboard takes a 64-bit score; a balance beyond its range reports the largest value
// instead of overflowing.
std::int64_t leaderboardValue(double highscore) {
  if (!(highscore > 0)) return 0;
  if (highscore >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(highscore);
}

}  // namespace

void Score::activate() {
  tally_ = &runtime().extension<Tally>();
  repeat(0, 1, [this] { addScore(); });
  repeat(0, 0.2, [this] { scoreText(); });
  listenGui();
  scoreData = saveLoad(runtime()).LoadScore();
  if (!scoreData) {
    if (starterText != nullptr) starterText->setActive(true);
    return;
  }
  if (scoreData->score) score = *scoreData->score;
  if (scoreData->highscore) highscore = *scoreData->highscore;
}

float Score::increment(float heat) const {
  const float rigRate = ramOneMining + ramTwoMining + ramThreeMining + ramFourMining + perSecond;
  return perSecond * (heat / -100.0f) + overClock * rigRate;
}

float Score::getRate() const {
  const float heat = systemHeat->getSystemHeat();
  return heat / 100.0f < 1.0f ? increment(heat) : 0.0f;
}

void Score::addScore() {
  const float heat = systemHeat->getSystemHeat();
  // Written so that a heat that is not a number also stops the income.
  if (!(heat / 100.0f < 1.0f)) return;
  const auto earned = static_cast<double>(increment(heat));
  // The label counts up to the new balance from what it shows, instead of jumping (display
  // only); before it has shown any balance (the launch's first tick) it shows the new one.
  if (earned > 0 && shownOnce_ && !runtime().motion().reduced()) {
    riseFrom_ = shownBalance();
    riseStart_ = runtime().loop().now();
    rising_ = true;
  }
  score += earned;
  if (tally_ != nullptr) tally_->income(earned);
  updateHighscore();
  saveLoad(runtime()).SaveScore(*this);
}

void Score::addOffline(double offline) {
  score += offline;
  if (tally_ != nullptr) tally_->offlinePayout(offline);
}

void Score::scoreText() {
  perSecond = cpuMining + gpuMining + gpu2Mining + 1.0f;
  // The balance moves once a second, the rate with the heat: the other refreshes of the
  // labels would write the texts they show.
  const bool skip = runtime().skipUnchanged();

  writeBalance(skip);

  const float heat = systemHeat->getSystemHeat();
  if (heat >= 100) {
    perSec->setText("0.0/S");
    rateShown_.forget();
  } else if (heat < 100) {
    const float rate = increment(heat);
    // In letters a large rate is in letters too; the other formats keep "0.0" at any size.
    const bool letters = rate >= 10000 && services().prefs.getString("formatString") == kLettersPattern;
    const std::string_view ratePattern = letters ? kLettersPattern : "0.0";
    const std::uint64_t rateBits = runtime::ShownValue::bits(rate);
    if (!skip || !rateShown_.unchanged(*perSec, rateBits, ratePattern)) {
      text_.clear();
      appendNumber(text_, rate, Precision::Single, ratePattern);
      text_ += "/S";
      perSec->setText(text_);
      rateShown_.note(*perSec, rateBits, ratePattern);
    }
  }

  scoreFormat->checkAffordable(score);
}

double Score::shownBalance() const {
  if (!rising_ || runtime().motion().reduced()) return score;
  const double t = platform::secondsFromTicks(runtime().loop().now() - riseStart_) / kRiseSeconds;
  // Done, or spent below where the count began: the balance as it is.
  if (!(t < 1) || !(score > riseFrom_)) return score;
  return riseFrom_ + (score - riseFrom_) * t;
}

void Score::writeBalance(bool skip) {
  const double shown = shownBalance();
  if (shown == score) rising_ = false;
  const platform::PreferenceStore& prefs = services().prefs;
  if (balancePatternAt_ != prefs.revision()) {
    balancePattern_ = prefs.getString("formatString");
    balancePatternAt_ = prefs.revision();
  }
  const std::string_view pattern = shown >= 10000 ? std::string_view(balancePattern_) : std::string_view("0.0");
  const std::uint64_t bits = runtime::ShownValue::bits(shown);
  if (skip && scoreShown_.unchanged(*scoreTM, bits, pattern)) return;
  text_.clear();
  appendNumber(text_, shown, Precision::Double, pattern);
  scoreTM->setText(text_);
  scoreShown_.note(*scoreTM, bits, pattern);
  shownOnce_ = true;
}

void Score::gui() {
  if (rising_) writeBalance(runtime().skipUnchanged());
}

void Score::updateHighscore() {
  if (score > highscore) highscore = score;
  const std::int64_t value = leaderboardValue(highscore);
  const platform::Services& s = services();
  const std::string* leaderboard = nullptr;
  if (s.platform == platform::PlatformId::Android) leaderboard = &GPGSIds::leaderboard_highscore(s.settings);
  if (s.platform == platform::PlatformId::IOS) leaderboard = &GPGSIds::leaderboard_highscore_ios(s.settings);
  if (leaderboard == nullptr) return;
  platform::Log& log = s.log;
  s.games.reportScore(value, *leaderboard, [&log](bool success) {
    // Whole lines, not built: this is logged every game second.
    log.info(success ? "Highscore update success: True" : "Highscore update success: False");
  });
}

void Score::removeScore(float scoreToRemove) {
  score -= static_cast<double>(scoreToRemove);
  saveLoad(runtime()).SaveScore(*this);
}

double Score::getOffline() const {
  const float ram = ramOneMining + ramTwoMining + ramThreeMining + ramFourMining;
  return static_cast<double>(ram * offlinePercent);
}

}  // namespace coinrig::game

namespace coinrig::persistence {

// Declared with the other saves; defined here, beside the ledger it reads.
void SaveLoad::SaveScore(const game::Score& score) { save(score.snapshot()); }

}  // namespace coinrig::persistence
