#pragma once

// How the boosts' platform handles print in `inspect`: a rewarded ad as whether it is
// loaded, a date-time as ISO 8601 text.

#include <memory>

#include "coinrig/platform/Ads.h"
#include "coinrig/platform/Time.h"
#include "coinrig/runtime/Inspect.h"

namespace coinrig::platform {

inline runtime::Json inspectValue(const std::shared_ptr<RewardedAd>& ad) {
  if (!ad) return nullptr;
  return runtime::Json{{"loaded", ad->isLoaded()}};
}

inline runtime::Json inspectValue(const DateTime& when) { return when.toIso(); }

}  // namespace coinrig::platform
