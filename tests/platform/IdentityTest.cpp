/*
 * Checks that platform ids and their text names convert both ways and that parsing turns down near
 * misses.
 */
#include "coinrig/platform/Identity.h"

#include <gtest/gtest.h>

namespace coinrig::platform {
namespace {

TEST(PlatformId, NamesRoundTrip) {
  for (PlatformId id : {PlatformId::Android, PlatformId::IOS, PlatformId::Other}) {
    EXPECT_EQ(parsePlatformId(platformName(id)), id);
  }
  EXPECT_EQ(platformName(PlatformId::Android), "android");
  EXPECT_EQ(platformName(PlatformId::IOS), "ios");
  EXPECT_EQ(platformName(PlatformId::Other), "other");
}

// Matching is exact: no case folding, no trimming, and empty text gives no value.
TEST(PlatformId, RejectsEverythingElse) {
  for (const char* text : {"", "Android", "IOS", "iOS", "windows", "android ", " ios"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parsePlatformId(text).has_value());
  }
}

}  // namespace
}  // namespace coinrig::platform
