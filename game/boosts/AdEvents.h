#pragma once

// Both boosts follow a rewarded ad through the same six events, under the same handler names.

#include <string>
#include <utility>

#include "coinrig/platform/Ads.h"

namespace coinrig::game {

// Subscribes `boost`'s six handlers to `events`; `guard` wraps each callback so that it
// does nothing once the component has ended (the component's whileAlive).
template <class Boost, class Guard>
void followRewardedAd(platform::RewardedAdEvents& events, Boost& boost, Guard guard) {
  events.loaded.push_back(guard([&boost] { boost.HandleRewardedAdLoaded(); }));
  events.failedToLoad.push_back(
      guard([&boost](const std::string& message) { boost.HandleRewardedAdFailedToLoad(message); }));
  events.opening.push_back(guard([&boost] { boost.HandleRewardedAdOpening(); }));
  events.failedToShow.push_back(
      guard([&boost](const std::string& message) { boost.HandleRewardedAdFailedToShow(message); }));
  events.earnedReward.push_back(
      guard([&boost](const platform::AdReward& reward) { boost.HandleUserEarnedReward(reward); }));
  events.closed.push_back(guard([&boost] { boost.HandleRewardedAdClosed(); }));
}

}  // namespace coinrig::game
