#pragma once

// The most a rig can earn in a second, read from its save set: what the score check bounds a
// score's growth by.

#include <optional>

#include "persistence/SaveSet.h"

namespace coinrig::server {

struct RigRate {
  // Coins a second while playing: overclocked, at no heat.
  double online = 0;
  // Coins a second while away, the offline payout doubled by its ad.
  double offline = 0;
  // The balance the set's score file holds (0 without one).
  double balance = 0;
  double highscore = 0;
  double highest() const { return online > offline ? online : offline; }
};

// The rates of the rig in `set`, counted as the shops count their holdings at launch. Files
// the set lacks count as the fresh game's; the set's files are sound (readArchive checked them).
RigRate rigRate(const persistence::FileSet& set);

}  // namespace coinrig::server
