#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "coinrig/runtime/Component.h"
#include "coinrig/runtime/ShownValue.h"
#include "persistence/RecordInspect.h"
#include "nrbf/SnapshotRecords.h"

namespace coinrig::game {

class ScoreFormat;
class SystemHeat;
struct Tally;

// The coin ledger: the balance, the high score and every mining rate. Adds the rig's income
// once a second, refreshes the balance and rate labels five times a second, and reports the
// high score to the leaderboard.
class Score : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "Score";
  template <class V>
  static void describe(V& v) {
    v.state("scoreData", &Score::scoreData);
    v.authored("scoreFormat", &Score::scoreFormat);
    v.state("perSecond", &Score::perSecond);
    v.state("overClock", &Score::overClock);
    v.state("score", &Score::score);
    v.state("highscore", &Score::highscore);
    v.authored("scoreTM", &Score::scoreTM);
    v.authored("starterText", &Score::starterText);
    v.state("gpuMining", &Score::gpuMining);
    v.state("gpu2Mining", &Score::gpu2Mining);
    v.state("cpuMining", &Score::cpuMining);
    v.state("ramOneMining", &Score::ramOneMining);
    v.state("ramTwoMining", &Score::ramTwoMining);
    v.state("ramThreeMining", &Score::ramThreeMining);
    v.state("ramFourMining", &Score::ramFourMining);
    v.state("offlinePercent", &Score::offlinePercent);
    v.authored("systemHeat", &Score::systemHeat);
    v.authored("perSec", &Score::perSec);
    v.op("overclockCPU", &Score::overclockCPU);
    v.op("overclockGPU", &Score::overclockGPU);
    v.op("overclockGPU2", &Score::overclockGPU2);
    v.op("add10Mill", &Score::add10Mill);
    v.op("remove10Mill", &Score::remove10Mill);
    v.op("setScore", &Score::setScore);
  }

  // Seconds the balance label takes to count up to the balance after an income tick.
  static constexpr double kRiseSeconds = 0.5;

  void activate() override;
  void gui() override;

  void addScore();
  void scoreText();
  void updateHighscore();
  void removeScore(float scoreToRemove);
  double getScore() const { return score; }
  double getHighscore() const { return highscore; }
  void addCpuMining(float value) { cpuMining += value; }
  void addGpuMining(float value) { gpuMining += value; }
  void addGpu2Mining(float value) { gpu2Mining += value; }
  void addRamOneMining(float value) { ramOneMining += value; }
  void addRamTwoMining(float value) { ramTwoMining += value; }
  void addRamThreeMining(float value) { ramThreeMining += value; }
  void addRamFourMining(float value) { ramFourMining += value; }
  double getOffline() const;
  void addOffline(double offline);
  // Adds `value` to the offline share, despite the name (the power supplies stack theirs).
  void setOfflinePercent(float value) { offlinePercent += value; }
  float getOfflinePercent() const { return offlinePercent; }
  void setOverClock(float multiplier) { overClock = multiplier; }
  void overclockCPU() { score += static_cast<double>(cpuMining); }
  void overclockGPU() { score += static_cast<double>(gpuMining); }
  void overclockGPU2() { score += static_cast<double>(gpu2Mining); }
  // Adds 1e17 coins, not ten million (remove10Mill does take ten million); the name is the
  // operation's known name.
  void add10Mill() { score += 1e17; }
  void remove10Mill() { score -= 1e7; }
  void setScore() { score = 3287636; }

  float getPerSecond() const { return perSecond; }
  // What the parts bought so far mine a second together, before heat and overclock.
  float getMiningTotal() const {
    return cpuMining + gpuMining + gpu2Mining + ramOneMining + ramTwoMining + ramThreeMining + ramFourMining;
  }
  // What the next income tick would pay at the present heat, as the rate label shows it.
  float getRate() const;
  float getOverClock() const { return overClock; }
  persistence::ScoreData snapshot() const { return {score, highscore}; }

 private:
  // The income of one tick at heat `heat`, in single precision.
  float increment(float heat) const;
  // What the balance label shows now: the balance, or on its way up to it after a tick.
  double shownBalance() const;
  void writeBalance(bool skip);

  std::optional<persistence::ScoreData> scoreData;
  ScoreFormat* scoreFormat = nullptr;
  float perSecond = 1;
  float overClock = 1;
  double score = 0;
  double highscore = 0;
  runtime::Label* scoreTM = nullptr;
  runtime::Element* starterText = nullptr;
  float gpuMining = 0;
  float gpu2Mining = 0;
  float cpuMining = 3;
  float ramOneMining = 0;
  float ramTwoMining = 0;
  float ramThreeMining = 0;
  float ramFourMining = 0;
  float offlinePercent = 0.1f;
  SystemHeat* systemHeat = nullptr;
  runtime::Label* perSec = nullptr;

  std::string text_;  // reused for every label text, so a refresh allocates nothing
  runtime::ShownValue scoreShown_;
  runtime::ShownValue rateShown_;
  // The balance's pattern ("formatString") as last read, and the preferences' revision then.
  std::string balancePattern_;
  std::uint64_t balancePatternAt_ = ~std::uint64_t{0};
  Tally* tally_ = nullptr;  // the statistics' account of coins earned
  bool shownOnce_ = false;
  bool rising_ = false;
  double riseFrom_ = 0;
  runtime::Ticks riseStart_ = 0;
};

}  // namespace coinrig::game
