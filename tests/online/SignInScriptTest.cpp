// Sign-in and the leaderboard control through `coinrig script` on the real main screen, with
// the simulated games service in each of its states and on each platform.

#include <gtest/gtest.h>

#include <fstream>

#include "ScriptHarness.h"

namespace coinrig::app {
namespace {

using nlohmann::json;
using platform::PlatformId;

constexpr const char* kSignedIn = "Signed in!";
constexpr const char* kFailed = "Sign-in failed...";
constexpr const char* kNoLeaderboard = "Cannot show leaderboard: not authenticated";

// The sign-in and leaderboard lines of a `log` output; the rest of the game logs too.
std::vector<std::string> onlineLines(const json& logLine) {
  std::vector<std::string> out;
  for (const auto& line : logLine.at("log")) {
    const auto text = line.get<std::string>();
    if (text == kSignedIn || text == kFailed || text == kNoLeaderboard) out.push_back(text);
  }
  return out;
}

bool signedInOnDisk(const ScriptHarness& harness) {
  std::ifstream in(harness.dir() / "games.json");
  return json::parse(in).at("signedIn").get<bool>();
}

ScriptOptions on(PlatformId platform) {
  ScriptOptions options;
  options.platform = platform;
  return options;
}

TEST(SignIn, ALaunchSignsInOnlyWhenThePlayerIsNotSignedIn) {
  struct Case {
    const char* name;
    PlatformId platform;
    const char* service;  // the `games` command before the launch
    std::vector<std::string> lines;
    bool signedInAfter;
  };
  const Case cases[] = {
      {"android, signed in", PlatformId::Android, "signedin", {}, true},
      {"android, signed out", PlatformId::Android, "signedout", {kSignedIn}, true},
      {"android, failing", PlatformId::Android, "fail", {kFailed}, false},
      {"ios, signed in", PlatformId::IOS, "signedin", {}, true},
      {"ios, signed out", PlatformId::IOS, "signedout", {kSignedIn}, true},
      {"other, signed out", PlatformId::Other, "signedout", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptHarness harness;
    // A failing service starts signed out.
    const std::string setup = std::string(c.service) == "fail" ? "games signedout\ngames fail\n"
                                                               : "games " + std::string(c.service) + "\n";
    const auto result = harness.run(setup + "launch main\nadvance 0.5\nlog\n", on(c.platform));
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(onlineLines(result.out("log")), c.lines);
    EXPECT_EQ(signedInOnDisk(harness), c.signedInAfter);
  }
}

TEST(SignIn, TheSignInControlSignsOutSilentlyThenInAgain) {
  ScriptHarness harness;
  const auto result = harness.run(R"(games signedin
launch main
advance 0.5
log
tap signin_button
log
tap leaderboard_button
log
tap signin_button
advance 0.1
log
tap leaderboard_button
log
)");
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(onlineLines(result.out("log")), std::vector<std::string>{});
  // Signing out writes nothing at all.
  EXPECT_EQ(result.out("log", 1), json::parse(R"({"log": []})"));
  // Signed out on android: the leaderboard control only writes its line.
  EXPECT_EQ(result.out("log", 2), (json{{"log", {kNoLeaderboard}}}));
  EXPECT_EQ(onlineLines(result.out("log", 3)), std::vector<std::string>{kSignedIn});
  EXPECT_EQ(result.out("log", 4), json::parse(R"({"log": []})"));
  EXPECT_TRUE(signedInOnDisk(harness));
}

TEST(SignIn, AwayFromAndroidTheLeaderboardControlWritesNothing) {
  for (const PlatformId platform : {PlatformId::IOS, PlatformId::Other}) {
    SCOPED_TRACE(std::string(platform::platformName(platform)));
    ScriptHarness harness;
    const auto result =
        harness.run("games signedout\nlaunch main\nadvance 0.5\nlog\ntap leaderboard_button\nlog\n", on(platform));
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(result.out("log", 1), json::parse(R"({"log": []})"));
  }
}

TEST(SignIn, TheSignInControlTalksToTheServiceOnEveryPlatform) {
  // Only the automatic sign-in is android's and iOS's; the control works anywhere.
  ScriptHarness harness;
  const auto result = harness.run("games signedout\nlaunch main\ntap signin_button\nadvance 0.1\nlog\n",
                                  on(PlatformId::Other));
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(onlineLines(result.out("log")), std::vector<std::string>{kSignedIn});
  EXPECT_TRUE(signedInOnDisk(harness));
}

}  // namespace
}  // namespace coinrig::app
