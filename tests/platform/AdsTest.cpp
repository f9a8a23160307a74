/*
 * Drives the simulated ad service through loading, showing, closing and dropping ads, on a
 * scheduler whose time moves when the test tells it to. Calls on an ad queue work on that
 * scheduler, so results appear after runDue, which delivers what is due now, or advance, which
 * also moves the time. An ad loads one second after load and plays five seconds after show, and
 * the tests check both sides of those limits. EventRecorder turns the events into time-stamped
 * strings, so that order and timing are compared together.
 */
#include "coinrig/platform/Ads.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace coinrig::platform {
namespace {

using test::TestScheduler;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Stamps are whole seconds by integer division, so an event at 1.5 s is recorded as "1s".
constexpr Ticks kSecond = kTicksPerSecond;

// Subscribes to all six events of an ad and records them with the scheduler's time.
struct EventRecorder {
  // The handlers keep this recorder's address and a reference to the scheduler. The recorder must
  // stay where it is for as long as the ad can raise events.
  EventRecorder(RewardedAd& ad, const TestScheduler& scheduler) {
    auto note = [this, &scheduler](std::string what) {
      events.push_back(std::to_string(scheduler.now() / kSecond) + "s " + what);
    };
    ad.events.loaded.push_back([note] { note("loaded"); });
    ad.events.failedToLoad.push_back([note](const std::string& m) { note("failedToLoad " + m); });
    ad.events.opening.push_back([note] { note("opening"); });
    ad.events.failedToShow.push_back([note](const std::string& m) { note("failedToShow " + m); });
    ad.events.earnedReward.push_back([note](const AdReward& reward) {
      // The amount is a floating-point number; the cast makes 1.0 print as "1" and not "1.000000".
      note("earnedReward " + std::to_string(static_cast<int>(reward.amount)) + " " + reward.type);
    });
    ad.events.closed.push_back([note] { note("closed"); });
  }
  std::vector<std::string> events;
};

class SimulatedAdsTest : public ::testing::Test {
 protected:
  // Declared before the service, which is built on it, so it is also destroyed after it.
  TestScheduler scheduler;
  SimulatedAdService service{scheduler};
};

TEST_F(SimulatedAdsTest, InitializeCompletesThroughTheScheduler) {
  int calls = 0;
  // The callback is queued and not run, so the caller's own code after initialize finishes before
  // it is told of completion.
  service.initialize([&] { ++calls; });
  EXPECT_EQ(calls, 0) << "never from inside the call";
  scheduler.runDue();
  EXPECT_EQ(calls, 1);
  service.initialize({});  // an empty callback is allowed
  scheduler.runDue();
}

TEST_F(SimulatedAdsTest, FillLoadsAfterOneSecondAndPlaysFiveBeforeTheReward) {
  auto ad = service.createRewardedAd("unit");
  EventRecorder recorder(*ad, scheduler);
  ad->load();
  // One tick short of the delay and then the last tick, which pins the load to exactly one second.
  scheduler.advance(kSecond - 1);
  EXPECT_FALSE(ad->isLoaded());
  EXPECT_THAT(recorder.events, IsEmpty());
  scheduler.advance(1);
  EXPECT_TRUE(ad->isLoaded());
  EXPECT_THAT(recorder.events, ElementsAre("1s loaded"));

  scheduler.advance(9 * kSecond);  // shown 10 s after the start
  ad->show();
  EXPECT_FALSE(ad->isLoaded()) << "used up at once";
  EXPECT_EQ(service.playing(), ad);
  // show marks the ad as used and playing at once, but the opening event waits in the scheduler.
  // runDue delivers it without moving the time.
  scheduler.runDue();
  EXPECT_THAT(recorder.events, ElementsAre("1s loaded", "10s opening"));
  // The reward is due 5 s after the show, at 15 s. One tick earlier there are still just two
  // events, and on the last tick the reward comes first and closed after it.
  scheduler.advance(5 * kSecond - 1);
  EXPECT_EQ(recorder.events.size(), 2U);
  scheduler.advance(1);
  EXPECT_THAT(recorder.events, ElementsAre("1s loaded", "10s opening", "15s earnedReward 1 coins",
                                           "15s closed"));
  EXPECT_EQ(service.playing(), nullptr);
  EXPECT_FALSE(ad->isLoaded());
}

TEST_F(SimulatedAdsTest, RewardCarriesAmountOneOfCoins) {
  auto ad = service.createRewardedAd("unit");
  std::vector<AdReward> rewards;
  ad->events.earnedReward.push_back([&](const AdReward& reward) { rewards.push_back(reward); });
  ad->load();
  scheduler.advance(kSecond);
  ad->show();
  // Opening, reward and closed all fall within these five seconds; the test listens to the reward
  // alone.
  scheduler.advance(5 * kSecond);
  ASSERT_EQ(rewards.size(), 1U);
  EXPECT_EQ(rewards[0].amount, 1.0);
  EXPECT_EQ(rewards[0].type, "coins");
}

TEST_F(SimulatedAdsTest, AShownAdIsUsedUp) {
  auto ad = service.createRewardedAd("unit");
  EventRecorder recorder(*ad, scheduler);
  ad->load();
  scheduler.advance(kSecond);
  ad->show();
  ad->show();  // a second press while it plays
  // The ad was shown at 1 s and closes at 6 s; this moves on to 7 s. The third show then finds an
  // ad already used up, and the next six seconds would reveal a second play.
  scheduler.advance(6 * kSecond);
  ad->show();  // and after it closed
  scheduler.advance(6 * kSecond);
  EXPECT_THAT(recorder.events,
              ElementsAre("1s loaded", "1s opening", "6s earnedReward 1 coins", "6s closed"));
}

TEST_F(SimulatedAdsTest, ShowBeforeLoadedDoesNothing) {
  auto ad = service.createRewardedAd("unit");
  EventRecorder recorder(*ad, scheduler);
  ad->show();
  ad->load();
  ad->show();  // still loading
  // Neither early show is remembered: the ad finishes loading at 1 s and then waits, still loaded,
  // instead of opening by itself.
  scheduler.advance(10 * kSecond);
  EXPECT_THAT(recorder.events, ElementsAre("1s loaded"));
  EXPECT_TRUE(ad->isLoaded());
}

TEST_F(SimulatedAdsTest, ALoadWhilePendingOrLoadedDoesNothing) {
  auto ad = service.createRewardedAd("unit");
  EventRecorder recorder(*ad, scheduler);
  ad->load();
  scheduler.advance(kSecond / 2);
  // At 0.5 s the first load is still pending. If this one counted as well, a second "1s loaded"
  // would appear, due at 1.5 s.
  ad->load();
  scheduler.advance(kSecond);
  // At 1.5 s the ad is already loaded; a new load would report at 2.5 s, within the time advanced
  // below.
  ad->load();
  scheduler.advance(3 * kSecond);
  EXPECT_THAT(recorder.events, ElementsAre("1s loaded"));
}

TEST_F(SimulatedAdsTest, ClosingEarlyRaisesOnlyClosed) {
  auto ad = service.createRewardedAd("unit");
  EventRecorder recorder(*ad, scheduler);
  ad->load();
  scheduler.advance(kSecond);
  ad->show();
  scheduler.advance(2 * kSecond);
  // Two seconds into the play, at 3 s. The reward was due at 6 s, and the ten seconds that follow
  // show that it has been cancelled along with the normal close.
  service.closePlaying();
  EXPECT_EQ(service.playing(), nullptr);
  scheduler.advance(10 * kSecond);
  EXPECT_THAT(recorder.events, ElementsAre("1s loaded", "1s opening", "3s closed"));
  service.closePlaying();  // nothing playing: nothing happens
  scheduler.advance(kSecond);
  EXPECT_EQ(recorder.events.size(), 3U);
}

TEST_F(SimulatedAdsTest, NoFillFailsEveryLoadAfterOneSecond) {
  service.setMode(AdMode::NoFill);
  EXPECT_EQ(service.mode(), AdMode::NoFill);
  auto ad = service.createRewardedAd("unit");
  EventRecorder recorder(*ad, scheduler);
  ad->load();
  scheduler.advance(kSecond);
  // A failed load leaves the ad free to load again. The second attempt starts at 1 s, takes the
  // full second and fails at 2 s.
  ad->load();  // the game may retry on the same ad
  scheduler.advance(kSecond);
  EXPECT_THAT(recorder.events, ElementsAre("1s failedToLoad No fill", "2s failedToLoad No fill"));
  EXPECT_FALSE(ad->isLoaded());
  // With nothing loaded this has no effect, not even a failedToShow event.
  ad->show();
  scheduler.advance(10 * kSecond);
  EXPECT_EQ(recorder.events.size(), 2U);
}

TEST_F(SimulatedAdsTest, NoShowLoadsButFailsTheShowAtOnce) {
  service.setMode(AdMode::NoShow);
  auto ad = service.createRewardedAd("unit");
  EventRecorder recorder(*ad, scheduler);
  ad->load();
  scheduler.advance(kSecond);
  EXPECT_TRUE(ad->isLoaded());
  ad->show();
  // The ad doesn't count as playing even before the failure is delivered by runDue.
  EXPECT_EQ(service.playing(), nullptr);
  scheduler.runDue();
  EXPECT_THAT(recorder.events, ElementsAre("1s loaded", "1s failedToShow Ad failed to show"));
  // A failed show uses the ad up just as a played one does, so another load is needed before the
  // next show.
  EXPECT_FALSE(ad->isLoaded());
  scheduler.advance(10 * kSecond);
  EXPECT_EQ(recorder.events.size(), 2U) << "no reward after a failed show";
}

TEST_F(SimulatedAdsTest, TheModeCountsWhenALoadOrShowBegins) {
  auto ad = service.createRewardedAd("unit");
  EventRecorder recorder(*ad, scheduler);
  ad->load();
  // The outcome of a load is fixed when it begins, so the ad still loads at 1 s. NoShow is set
  // before show and therefore applies to it.
  service.setMode(AdMode::NoFill);  // too late for this load
  scheduler.advance(kSecond);
  service.setMode(AdMode::NoShow);
  ad->show();
  scheduler.runDue();
  EXPECT_THAT(recorder.events, ElementsAre("1s loaded", "1s failedToShow Ad failed to show"));
}

TEST_F(SimulatedAdsTest, DroppingAnAdCancelsItsPendingEvents) {
  int oldAdEvents = 0;
  auto old = service.createRewardedAd("unit");
  // Counts both possible outcomes, so the zero below means that the old ad reported nothing at
  // all, not merely that it failed.
  old->events.loaded.push_back([&] { ++oldAdEvents; });
  old->events.failedToLoad.push_back([&](const std::string&) { ++oldAdEvents; });
  old->load();
  scheduler.advance(kSecond / 2);
  // A reload replaces the ad and drops the old one while it is still loading.
  auto fresh = service.createRewardedAd("unit");
  EventRecorder recorder(*fresh, scheduler);
  fresh->load();
  // Gives up the test's reference at 0.5 s, half a second before the old load is due. The new load
  // began at 0.5 s and reports at 1.5 s, stamped "1s".
  old.reset();
  scheduler.advance(5 * kSecond);
  EXPECT_EQ(oldAdEvents, 0);
  EXPECT_THAT(recorder.events, ElementsAre("1s loaded"));
}

TEST_F(SimulatedAdsTest, DroppingAPlayingAdCancelsTheRewardAndStopsPlaying) {
  int events = 0;
  auto ad = service.createRewardedAd("unit");
  ad->events.earnedReward.push_back([&](const AdReward&) { ++events; });
  ad->events.closed.push_back([&] { ++events; });
  ad->load();
  scheduler.advance(kSecond);
  ad->show();
  // Dropped right after show, with the play still ahead. playing() has to turn null by itself, so
  // the service must not keep the ad alive on its own.
  ad.reset();
  EXPECT_EQ(service.playing(), nullptr);
  scheduler.advance(10 * kSecond);
  EXPECT_EQ(events, 0);
}

TEST_F(SimulatedAdsTest, AHandlerMayDropTheAdThatRaisedTheEvent) {
  // A reward handler that replaces the ad must not pull the ad out from under the events
  // still to be raised: closed follows the reward as always.
  std::shared_ptr<RewardedAd> held = service.createRewardedAd("unit");
  std::vector<std::string> seen;
  held->events.earnedReward.push_back([&](const AdReward&) {
    seen.push_back("reward");
    // The assignment releases the test's reference to the ad whose handler is running. That ad has
    // to be kept alive by whoever raises the events until closed has been delivered.
    held = service.createRewardedAd("unit");
  });
  held->events.closed.push_back([&] { seen.push_back("closed"); });
  held->load();
  scheduler.advance(kSecond);
  held->show();
  scheduler.advance(5 * kSecond);
  EXPECT_THAT(seen, ElementsAre("reward", "closed"));
  // The handler put a new ad in held, and nobody has loaded that one.
  EXPECT_FALSE(held->isLoaded());
}

TEST_F(SimulatedAdsTest, SubscribersAreCalledInOrder) {
  auto ad = service.createRewardedAd("unit");
  std::vector<int> order;
  // i is captured by value, so each handler records its own number; the list is shared by
  // reference.
  for (int i = 0; i < 3; ++i) ad->events.loaded.push_back([&order, i] { order.push_back(i); });
  ad->load();
  scheduler.advance(kSecond);
  EXPECT_THAT(order, ElementsAre(0, 1, 2));
}

TEST_F(SimulatedAdsTest, AdsOutliveTheirService) {
  auto ownService = std::make_unique<SimulatedAdService>(scheduler);
  auto ad = ownService->createRewardedAd("unit");
  EventRecorder recorder(*ad, scheduler);
  ad->load();
  // The service goes away while the load is pending. The ad still loads, shows and rewards on
  // time, so it can't rely on the service object; the scheduler belongs to the fixture and does
  // outlive both.
  ownService.reset();
  scheduler.advance(kSecond);
  ad->show();
  scheduler.advance(5 * kSecond);
  EXPECT_THAT(recorder.events,
              ElementsAre("1s loaded", "1s opening", "6s earnedReward 1 coins", "6s closed"));
}

TEST_F(SimulatedAdsTest, PlayingFollowsTheAdOnScreen) {
  auto first = service.createRewardedAd("unit");
  auto second = service.createRewardedAd("unit");
  first->load();
  second->load();
  scheduler.advance(kSecond);
  EXPECT_EQ(service.playing(), nullptr);
  first->show();
  // Shared pointers compare by address, so this tells the two ads apart even though both use the
  // same unit name.
  EXPECT_EQ(service.playing(), first);
  // The first ad plays out from 1 s to 6 s. The second stays loaded all that time and can be shown
  // without loading again.
  scheduler.advance(5 * kSecond);
  EXPECT_EQ(service.playing(), nullptr);
  second->show();
  EXPECT_EQ(service.playing(), second);
}

}  // namespace
}  // namespace coinrig::platform
