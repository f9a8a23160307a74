// LeaderboardsAcheivments on a screen of its own, where the simulated games service can be
// asked what was called: how often sign-in ran, whether a leaderboard screen went up, and
// what a failed app-services check leaves in the log.

#include <gtest/gtest.h>

#include <fstream>

#include "GameComponents.h"
#include "TestRuntime.h"
#include "coinrig/platform/Scheduler.h"

namespace coinrig::game {
namespace {

using platform::PlatformId;

// The two buttons reach the component by its type name and method, so the taps in these tests run
// the same calls as a player's tap would.
constexpr const char* kScreen = R"({"root": {"children": [
  {"name": "online", "components": [{"type": "LeaderboardsAcheivments"}]},
  {"name": "signin_button", "tap": [{"call": "LeaderboardsAcheivments.SignIn"}]},
  {"name": "leaderboard_button", "tap": [{"call": "LeaderboardsAcheivments.ShowLeaderboards"}]}
]}})";

// Loads that small screen on a chosen platform and sign-in state, and leaves the runtime public so
// tests can question the simulated service directly.
class OnlineScreen {
 public:
  // The order matters: platform and sign-in state are set before the load, since the component
  // decides at creation whether to sign in, and the components are registered before a screen
  // names them. The temporary stream closes at the end of its statement, so the file is complete
  // when it is loaded.
  OnlineScreen(PlatformId platform, bool signedIn) {
    rt.services.platform = platform;
    rt.games.setSignedIn(signedIn);
    registerComponents(rt.registry);
    const auto file = rt.dir() / "screen.json";
    std::ofstream(file) << kScreen;
    rt.screens[1] = file;
    rt.runtime().loadScreen(1);
    frame();
  }
  // Moves time on by a sixtieth of a second from the loop's present time and runs one frame.
  void frame() { rt.runtime().runFrame(rt.loop.now() + platform::ticksFromSeconds(1.0 / 60)); }
  // The name must exist on the screen, because the found object is dereferenced unchecked.
  void tap(const char* name) { rt.runtime().screen()->tap(*rt.runtime().screen()->find(name)); }

  runtime::TestRuntime rt;
};

TEST(Online, TheScreenSignsInAtCreationOnlyOnAndroidAndIosAndOnlyWhenSignedOut) {
  struct Case {
    PlatformId platform;
    bool signedIn;
    int authenticateCalls;
  };
  // Only two of the six combinations expect a call: Android and iOS, each signed out.
  const Case cases[] = {{PlatformId::Android, true, 0}, {PlatformId::Android, false, 1},
                        {PlatformId::IOS, true, 0},     {PlatformId::IOS, false, 1},
                        {PlatformId::Other, true, 0},   {PlatformId::Other, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(platform::platformName(c.platform)) + (c.signedIn ? " signed in" : " signed out"));
    OnlineScreen s(c.platform, c.signedIn);
    EXPECT_EQ(s.rt.games.authenticateCalls(), c.authenticateCalls);
    // Android signs in silently: no sign-in screen went up.
    if (c.platform == PlatformId::Android) {
      EXPECT_FALSE(s.rt.games.leaderboardShown());
    }
  }
}

TEST(Online, TheLeaderboardOpensOnAndroidOnlyWhenSignedInAndOnIosAlways) {
  struct Case {
    PlatformId platform;
    bool signedIn;
    bool shown;
  };
  // Android follows the sign-in state, iOS opens in both states, and the other platform opens in
  // neither.
  const Case cases[] = {{PlatformId::Android, true, true}, {PlatformId::Android, false, false},
                        {PlatformId::IOS, true, true},     {PlatformId::IOS, false, true},
                        {PlatformId::Other, true, false},  {PlatformId::Other, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(platform::platformName(c.platform)) + (c.signedIn ? " signed in" : " signed out"));
    OnlineScreen s(c.platform, c.signedIn);
    // Signed out at the tap, whatever the launch did.
    s.rt.games.setSignedIn(c.signedIn);
    // The flag also reports the service's sign-in screen, which a launch may have put up. Without
    // this close the check could pass though the tap opened nothing.
    s.rt.games.closeLeaderboard();
    s.tap("leaderboard_button");
    EXPECT_EQ(s.rt.games.leaderboardShown(), c.shown);
  }
}

// Starting signed in keeps the launch from signing in, so the count starts at 0. The first tap
// signs out without a call, and the second makes the one call.
TEST(Online, SigningInAgainAsksInteractively) {
  OnlineScreen s(PlatformId::Android, true);
  s.tap("signin_button");
  EXPECT_FALSE(s.rt.games.isAuthenticated());
  EXPECT_EQ(s.rt.games.authenticateCalls(), 0);
  s.tap("signin_button");
  EXPECT_EQ(s.rt.games.authenticateCalls(), 1);
  EXPECT_TRUE(s.rt.games.leaderboardShown());  // the service's sign-in screen
  // The service's answer is looked for only after a frame has run.
  s.frame();
  EXPECT_TRUE(s.rt.games.isAuthenticated());
  EXPECT_EQ(s.rt.log.lines.back(), "Signed in!");
}

// Completes every check with a status other than available.
class MissingAppServices final : public platform::AppServices {
 public:
  // Keeps a reference, so the scheduler must outlive this object; in the test below the runtime
  // that owns the loop is declared first.
  explicit MissingAppServices(platform::Scheduler& scheduler) : scheduler_(scheduler) {}
  void checkAndFixDependencies(std::function<void(platform::AppServicesStatus)> done) override {
    // Answers from the scheduler with no delay and not inside the call, so the caller gets its
    // result once the loop runs.
    scheduler_.schedule(0, [done] { done(platform::AppServicesStatus::UnavailableMissing); });
  }

 private:
  platform::Scheduler& scheduler_;
};

TEST(Online, AnUnavailableAppServicesCheckIsTheOneErrorLineAndTheGameGoesOn) {
  runtime::TestRuntime rt;
  MissingAppServices missing(rt.loop);
  // Built by hand to swap in the failing check while the rest comes from the test runtime. The
  // platform is Other, so no automatic sign-in adds a log line of its own.
  platform::Services services{rt.log,   rt.files, rt.prefs, rt.clock, rt.random, rt.ads, rt.games,
                              missing, PlatformId::Other, {}, rt.dir().string()};
  registerComponents(rt.registry);
  const auto file = rt.dir() / "screen.json";
  std::ofstream(file) << kScreen;
  runtime::Runtime runtime(services, rt.loop, rt.registry, rt.resources, {{1, file}});
  runtime.loadScreen(1);
  // One frame at 0.02 s lies past the zero delay, so the check's answer has arrived before the log
  // is read.
  runtime.runFrame(platform::ticksFromSeconds(0.02));
  ASSERT_EQ(rt.log.lines.size(), 1u);
  EXPECT_EQ(rt.log.levels[0], platform::LogLevel::Error);
  EXPECT_EQ(rt.log.lines[0], "Could not resolve all app-services dependencies: UnavailableMissing");
  // The failed check leaves the loaded screen in place.
  ASSERT_NE(runtime.screen(), nullptr);
  EXPECT_EQ(runtime.screen()->number(), 1);
}

}  // namespace
}  // namespace coinrig::game
