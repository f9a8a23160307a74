#pragma once

// What the ledger and the boosts report for the statistics as it happens: coins earned by the
// income ticks and by offline payouts, the best tick, overclocks and rewarded ads. Kept by
// the runtime (one per game); the statistics component takes and clears it.

#include <algorithm>

namespace coinrig::runtime {
class Runtime;
}

namespace coinrig::game {

struct Tally {
  explicit Tally(runtime::Runtime&) {}

  void income(double coins) {
    earned += coins;
    bestTick = std::max(bestTick, coins);
  }
  void offlinePayout(double coins) {
    earned += coins;
    offline += coins;
  }
  void overclock() {
    ++overclocks;
    ++adsWatched;
  }
  void doubledOffline() { ++adsWatched; }

  double earned = 0;
  double offline = 0;
  double bestTick = 0;
  int overclocks = 0;
  int adsWatched = 0;
};

}  // namespace coinrig::game
