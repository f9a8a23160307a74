/*
 * Maps PlatformId to its lowercase name and back; parsing is exact, so "iOS" or empty text gives
 * nothing, and both functions must keep the same spellings.
 */
#include "coinrig/platform/Identity.h"

namespace coinrig::platform {

std::optional<PlatformId> parsePlatformId(std::string_view text) {
  if (text == "android") return PlatformId::Android;
  if (text == "ios") return PlatformId::IOS;
  if (text == "other") return PlatformId::Other;
  return std::nullopt;
}

std::string_view platformName(PlatformId id) {
  switch (id) {
    case PlatformId::Android: return "android";
    case PlatformId::IOS: return "ios";
    case PlatformId::Other: return "other";
  }
  return "other";
}

}  // namespace coinrig::platform
