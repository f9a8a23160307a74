#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "coinrig/runtime/Component.h"

namespace coinrig::game {

class Score;
class CPUShop;
class GPUShop;
class RAMShopOne;
class RAMShopTwo;
class RAMShopThree;
class RAMShopFour;
class PSUShop;
class CoolingShop;
struct Tally;

// The statistics panel and its file, "stats.json" beside the save files: time played, coins
// earned in all and offline, the best income of a second, purchases by shop, overclocks and
// rewarded ads watched, and when the rig was started. A missing or damaged file starts the
// figures from zero (a damaged one is kept aside as "stats.json.corrupt").
class Statistics : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "Statistics";
  template <class V>
  static void describe(V& v) {
    v.state("timePlayed", &Statistics::timePlayed);
    v.state("coinsEarned", &Statistics::coinsEarned);
    v.state("coinsOffline", &Statistics::coinsOffline);
    v.state("bestPerSecond", &Statistics::bestPerSecond);
    v.state("purchases", &Statistics::purchases);
    v.state("overclocks", &Statistics::overclocks);
    v.state("adsWatched", &Statistics::adsWatched);
    v.state("started", &Statistics::started);
    v.authored("statsText", &Statistics::statsText);
    v.authored("statsPanel", &Statistics::statsPanel);
    v.authored("score", &Statistics::score);
    v.authored("cpuShop", &Statistics::cpuShop);
    v.authored("gpuShop", &Statistics::gpuShop);
    v.authored("ramShopOne", &Statistics::ramShopOne);
    v.authored("ramShopTwo", &Statistics::ramShopTwo);
    v.authored("ramShopThree", &Statistics::ramShopThree);
    v.authored("ramShopFour", &Statistics::ramShopFour);
    v.authored("psuShop", &Statistics::psuShop);
    v.authored("coolingShop", &Statistics::coolingShop);
    v.op("refresh", &Statistics::refresh);
  }

  static constexpr const char* kFileName = "/stats.json";
  // Seconds between writes of the file (and once more when the screen ends).
  static constexpr double kSavePeriod = 5;

  ~Statistics() override;
  void activate() override;

  // Folds in what happened since the last call and rewrites the panel's text when it is shown.
  void refresh();
  // Writes the file now (it is written every kSavePeriod seconds and when the screen ends).
  void save();

 private:
  void load();
  void take();
  void countPurchases();
  void writeText();

  double timePlayed = 0;  // seconds on the main screen
  double coinsEarned = 0;
  double coinsOffline = 0;
  double bestPerSecond = 0;
  // Units bought in the CPU, GPU, RAM, PSU and cooling shops, in that order.
  std::vector<std::int32_t> purchases = std::vector<std::int32_t>(5, 0);
  std::int32_t overclocks = 0;
  std::int32_t adsWatched = 0;
  std::string started;  // local date-time, ISO 8601

  runtime::Label* statsText = nullptr;
  runtime::Element* statsPanel = nullptr;
  Score* score = nullptr;
  CPUShop* cpuShop = nullptr;
  GPUShop* gpuShop = nullptr;
  RAMShopOne* ramShopOne = nullptr;
  RAMShopTwo* ramShopTwo = nullptr;
  RAMShopThree* ramShopThree = nullptr;
  RAMShopFour* ramShopFour = nullptr;
  PSUShop* psuShop = nullptr;
  CoolingShop* coolingShop = nullptr;

  Tally* tally_ = nullptr;
  double sessionStart_ = 0;  // the frame loop's time at activation, seconds
  double playedBefore_ = 0;  // timePlayed as loaded
  bool activated_ = false;
  bool keptInPlace_ = false;  // a damaged file that could not be moved aside: not written over
  std::string path_;
  std::filesystem::path file_;  // path_ as the file system takes it, made once
  std::string text_;  // the panel's text and the file's, reused so a save allocates little
};

}  // namespace coinrig::game
