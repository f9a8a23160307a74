// An affordability pass runs five times a second over every shop button: it must not
// allocate.

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "GameHost.h"
#include "ScriptHarness.h"
#include "economy/ScoreFormat.h"

namespace coinrig::app {
namespace {

TEST(Affordability, APassAllocatesNothing) {
  ScriptHarness harness;
  GameHost host(HostOptions{harness.dir(), COINRIG_TEST_CONTENT_DIR, platform::PlatformId::Other, false, false, 1});
  host.launch(1);
  auto* format = dynamic_cast<game::ScoreFormat*>(host.runtime().screen()->findComponent("ScoreFormat"));
  ASSERT_NE(format, nullptr);
  // Both pictures once on every button, then passes that flip every one of them.
  format->checkAffordable(0);
  format->checkAffordable(1e30);
  AllocationCounter counter;
  for (int i = 0; i < 10; ++i) format->checkAffordable(i % 2 == 0 ? 0 : 1e30);
  format->checkAffordable(1e6);
  EXPECT_EQ(counter.count(), 0u);
}

}  // namespace
}  // namespace coinrig::app
