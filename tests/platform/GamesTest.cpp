/*
 * Drives a simulated games service through sign-in, score reports and the leaderboard overlay,
 * using a scheduler that runs callbacks when a test calls runDue. Signed-in state and best scores
 * live in one JSON file, so a relaunch is played by building another service on the same path and
 * reading what it loaded. Tests therefore check a call's outcome in two steps, before and after
 * the run, and check storage through a second service. The tests at the end cover the app services
 * dependency check, which also answers through the scheduler.
 */
#include "coinrig/platform/Games.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "coinrig/platform/FaultyFileSystem.h"
#include "coinrig/platform/FileSystem.h"
#include "coinrig/platform/Log.h"

namespace coinrig::platform {
namespace {

using test::readText;
using test::TempDir;
using test::TestScheduler;
using test::writeText;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::SizeIs;

class GamesTest : public ::testing::Test {
 protected:
  // Each call builds another service over the same file, scheduler and log, even while an earlier
  // one is alive; that is how the tests look at what has reached the disk.
  SimulatedGamesService makeService() { return {scheduler, files, log, file}; }
  // Records the outcome a callback receives.
  std::function<void(bool)> recordInto(std::optional<bool>& outcome) {
    // Captures by reference, so the optional must outlive the scheduler run. It stays empty until
    // the callback comes, which keeps "not called yet" apart from a false outcome.
    return [&outcome](bool success) { outcome = success; };
  }

  TestScheduler scheduler;
  TempDir dir;
  // Initialised from dir, so it must stay declared after it: members are built in declaration
  // order.
  std::filesystem::path file = dir / "games.json";
  RealFileSystem files{false};
  MemoryLog log;
};

TEST_F(GamesTest, StartsSignedOutWithNoScores) {
  auto games = makeService();
  games.initialize();
  EXPECT_FALSE(games.isAuthenticated());
  EXPECT_THAT(games.bestScores(), IsEmpty());
  EXPECT_EQ(games.authenticateCalls(), 0);
  EXPECT_FALSE(games.leaderboardShown());
  // There is no file yet, and that is not worth a log line.
  EXPECT_THAT(log.lines, IsEmpty());
}

TEST_F(GamesTest, InteractiveSignInShowsTheScreenAndSucceeds) {
  auto games = makeService();
  std::optional<bool> outcome;
  games.authenticate(false, recordInto(outcome));
  EXPECT_FALSE(outcome.has_value()) << "the callback comes through the scheduler";
  scheduler.runDue();
  // An empty optional differs from true, so this also fails when the callback never came.
  EXPECT_EQ(outcome, true);
  EXPECT_TRUE(games.isAuthenticated());
  EXPECT_TRUE(games.leaderboardShown());
  EXPECT_EQ(games.authenticateCalls(), 1);
  // The overlay outlasts the callback and stays up until it is closed.
  games.closeLeaderboard();
  EXPECT_FALSE(games.leaderboardShown());
}

TEST_F(GamesTest, SilentSignInNeverShowsAScreen) {
  auto games = makeService();
  std::optional<bool> outcome;
  games.authenticate(true, recordInto(outcome));
  scheduler.runDue();
  EXPECT_EQ(outcome, true);
  EXPECT_TRUE(games.isAuthenticated());
  EXPECT_FALSE(games.leaderboardShown());

  // The silent path must stay off the screen when it fails too. The outcome still holds the
  // earlier true here, so only the overlay is checked.
  games.setFailing(true);
  games.signOut();
  games.authenticate(true, recordInto(outcome));
  scheduler.runDue();
  EXPECT_FALSE(games.leaderboardShown());
}

TEST_F(GamesTest, FailingModeFailsEverySignIn) {
  auto games = makeService();
  games.setFailing(true);
  for (bool silent : {true, false}) {
    // Declared inside the loop so the second round cannot pass on the value left by the first.
    std::optional<bool> outcome;
    games.authenticate(silent, recordInto(outcome));
    scheduler.runDue();
    EXPECT_EQ(outcome, false);
    EXPECT_FALSE(games.isAuthenticated());
  }
  // Failed attempts count as well, silent or not.
  EXPECT_EQ(games.authenticateCalls(), 2);
}

TEST_F(GamesTest, EachCallbackGetsItsOwnOutcomeInTheOrderOfTheCalls) {
  auto games = makeService();
  std::vector<std::string> heard;
  // The label is moved into the returned callback because that callback runs long after this
  // lambda has returned.
  const auto note = [&heard](std::string what) {
    return [&heard, what = std::move(what)](bool success) { heard.push_back(what + (success ? " ok" : " failed")); };
  };
  games.reportScore(10, "board", note("first"));
  games.authenticate(true, note("sign-in"));
  // The outcome is settled when a call is made, not when its callback runs: the two calls above
  // still succeed, while those made from here on fail.
  games.setFailing(true);
  games.reportScore(20, "board", [&](bool success) {
    heard.push_back(success ? "second ok" : "second failed");
    // Runs in the middle of runDue. "third" was reported while failing was on and still fails; the
    // report made below succeeds and its callback queues up behind it.
    games.setFailing(false);
    games.reportScore(30, "board", note("from a callback"));  // comes in the same run
  });
  // An empty callback is accepted: it adds nothing to heard and must not upset the order of the
  // others.
  games.reportScore(40, "board", {});
  games.reportScore(50, "board", note("third"));
  EXPECT_THAT(heard, IsEmpty());
  scheduler.runDue();
  EXPECT_THAT(heard, ElementsAre("first ok", "sign-in ok", "second failed", "third failed", "from a callback ok"));
  EXPECT_EQ(scheduler.pending(), 0u);
  // Of the reports, 10 and 30 succeeded while 20, 40 and 50 failed, so the best is 30 and not 50.
  EXPECT_THAT(games.bestScores(), ElementsAre(Pair("board", 30)));
}

TEST_F(GamesTest, SignInStateSurvivesARelaunch) {
  {
    auto games = makeService();
    games.authenticate(true, {});
    scheduler.runDue();
  }
  {
    // The constructor alone restores the sign-in, without initialize; the count of authenticate
    // calls starts again at 0.
    auto games = makeService();
    EXPECT_TRUE(games.isAuthenticated());
    EXPECT_EQ(games.authenticateCalls(), 0);
    games.signOut();
    EXPECT_FALSE(games.isAuthenticated());
  }
  {
    auto games = makeService();
    EXPECT_FALSE(games.isAuthenticated());
    games.setSignedIn(true);
  }
  EXPECT_TRUE(makeService().isAuthenticated());
  EXPECT_THAT(log.lines, IsEmpty());
}

TEST_F(GamesTest, ReportsKeepTheBestScorePerLeaderboard) {
  // The largest 64-bit value shows that scores pass through the JSON file as integers; a double
  // could not hold it exactly.
  const std::int64_t kHuge = std::numeric_limits<std::int64_t>::max();
  {
    auto games = makeService();
    std::optional<bool> outcome;
    games.reportScore(500, "android_board", recordInto(outcome));
    EXPECT_FALSE(outcome.has_value());
    scheduler.runDue();
    EXPECT_EQ(outcome, true);
    games.reportScore(300, "android_board", {});
    games.reportScore(700, "android_board", {});
    // A board's first score is kept even when negative, so an absent board does not count as 0.
    games.reportScore(-5, "ios_board", {});
    games.reportScore(kHuge, "huge", {});
    scheduler.runDue();
    // 300 did not lower the 500 and 700 replaced it. The boards come in name order, not in the
    // order of the reports.
    EXPECT_THAT(games.bestScores(), ElementsAre(Pair("android_board", 700), Pair("huge", kHuge),
                                                Pair("ios_board", -5)));
  }
  auto relaunched = makeService();
  EXPECT_THAT(relaunched.bestScores(), ElementsAre(Pair("android_board", 700),
                                                   Pair("huge", kHuge), Pair("ios_board", -5)));
}

TEST_F(GamesTest, FailingReportsStoreNothing) {
  auto games = makeService();
  games.reportScore(100, "board", {});
  games.setFailing(true);
  std::optional<bool> outcome;
  // 900 would beat the stored 100, so only the failure can keep it out, both from memory and from
  // the file.
  games.reportScore(900, "board", recordInto(outcome));
  scheduler.runDue();
  EXPECT_EQ(outcome, false);
  EXPECT_THAT(games.bestScores(), ElementsAre(Pair("board", 100)));
  EXPECT_THAT(makeService().bestScores(), ElementsAre(Pair("board", 100)));
}

TEST_F(GamesTest, ShowLeaderboardPutsItsOverlayUp) {
  auto games = makeService();
  games.showLeaderboard();
  EXPECT_TRUE(games.leaderboardShown());
  games.closeLeaderboard();
  EXPECT_FALSE(games.leaderboardShown());
}

TEST_F(GamesTest, TheFileIsPlainJson) {
  auto games = makeService();
  games.setSignedIn(true);
  games.reportScore(42, "board", {});
  // No scheduler run is needed before the file is there. Parsed values are compared, so spacing
  // and key order do not matter.
  EXPECT_EQ(nlohmann::json::parse(readText(file)),
            nlohmann::json({{"signedIn", true}, {"bestScores", {{"board", 42}}}}));
}

TEST_F(GamesTest, ABetterScoreWaitsForTheFlushAFirstScoreDoesNot) {
  // Late in a game the best score rises every second; the file is not rewritten each time.
  {
    auto games = makeService();
    games.reportScore(10, "board", {});
    // The 10 is already on disk while games is still open: a board's first score is written at
    // once.
    EXPECT_THAT(makeService().bestScores(), ElementsAre(Pair("board", 10)));
    games.reportScore(20, "board", {});
    games.reportScore(30, "board", {});
    // 20 and 30 are held in memory, so another service still reads 10.
    EXPECT_THAT(makeService().bestScores(), ElementsAre(Pair("board", 10)));
    games.flush();
    EXPECT_THAT(makeService().bestScores(), ElementsAre(Pair("board", 30)));
    // Left unflushed on purpose: the end of the scope has to write it.
    games.reportScore(40, "board", {});
  }
  EXPECT_THAT(makeService().bestScores(), ElementsAre(Pair("board", 40)));
}

TEST_F(GamesTest, AFailedWriteIsLoggedAndPlayGoesOn) {
  FaultyFileSystem faulty(files);
  SimulatedGamesService games(scheduler, faulty, log, file);
  games.reportScore(10, "board", {});
  // Armed after the 10 was stored, so the next write is the one that fails. The report of 20 only
  // waits in memory, and flush is what meets the fault.
  faulty.failWrite(1, WriteFault::PartialWrite);
  std::optional<bool> outcome;
  games.reportScore(20, "board", recordInto(outcome));
  scheduler.runDue();
  // The report succeeds whatever later becomes of the save.
  EXPECT_EQ(outcome, true);
  games.flush();
  ASSERT_THAT(log.lines, SizeIs(1));
  EXPECT_THAT(log.lines[0], HasSubstr("Cannot save games service state to " + file.string()));
  EXPECT_THAT(games.bestScores(), ElementsAre(Pair("board", 20)));
  MemoryLog relaunchLog;
  SimulatedGamesService relaunched(scheduler, files, relaunchLog, file);
  EXPECT_THAT(relaunched.bestScores(), ElementsAre(Pair("board", 10)));
}

// One unusable file. The name becomes the test's suffix, and reason is a part of the expected log
// line.
struct MalformedGamesCase {
  const char* name;
  const char* contents;
  const char* reason;
};

class MalformedGamesFile : public GamesTest,
                           public ::testing::WithParamInterface<MalformedGamesCase> {};

// The last score is 2^64 - 1, which is valid JSON but lies above the signed 64-bit maximum.
INSTANTIATE_TEST_SUITE_P(
    Files, MalformedGamesFile,
    ::testing::Values(
        MalformedGamesCase{"NotJson", "{signedIn: true", "parse error"},
        MalformedGamesCase{"Array", "[true]", "not an object"},
        MalformedGamesCase{"SignedInString", R"({"signedIn": "yes"})", "\"signedIn\" is a string"},
        MalformedGamesCase{"ScoresArray", R"({"signedIn": true, "bestScores": [1]})",
                           "\"bestScores\" is an array"},
        MalformedGamesCase{"FloatScore", R"({"signedIn": true, "bestScores": {"b": 1.5}})",
                           "the score of \"b\" is a float"},
        MalformedGamesCase{"ScoreTooBig",
                           R"({"signedIn": true, "bestScores": {"b": 18446744073709551615}})",
                           "not a 64-bit integer"}),
    [](const auto& instance) { return std::string(instance.param.name); });

// One bad part discards the whole file: several cases hold a good "signedIn": true and still start
// signed out.
TEST_P(MalformedGamesFile, IsLoggedAndTreatedAsEmpty) {
  writeText(file, GetParam().contents);
  auto games = makeService();
  EXPECT_FALSE(games.isAuthenticated());
  EXPECT_THAT(games.bestScores(), IsEmpty());
  ASSERT_THAT(log.lines, SizeIs(1));
  EXPECT_THAT(log.lines[0], HasSubstr("Games service file " + file.string()));
  EXPECT_THAT(log.lines[0], HasSubstr(GetParam().reason));

  // A first score is written at once and replaces the bad file, so the next launch loads without a
  // complaint.
  games.reportScore(3, "board", {});
  MemoryLog relaunchLog;
  SimulatedGamesService relaunched(scheduler, files, relaunchLog, file);
  EXPECT_THAT(relaunched.bestScores(), ElementsAre(Pair("board", 3)));
  EXPECT_THAT(relaunchLog.lines, IsEmpty());
}

TEST(AppServices, CompletesAvailableThroughTheScheduler) {
  TestScheduler scheduler;
  SimulatedAppServices services(scheduler);
  std::optional<AppServicesStatus> status;
  services.checkAndFixDependencies([&](AppServicesStatus s) { status = s; });
  EXPECT_FALSE(status.has_value());
  scheduler.runDue();
  EXPECT_EQ(status, AppServicesStatus::Available);
}

TEST(AppServices, StatusNames) {
  EXPECT_EQ(appServicesStatusName(AppServicesStatus::Available), "Available");
  EXPECT_EQ(appServicesStatusName(AppServicesStatus::UnavailableDisabled), "UnavailableDisabled");
  EXPECT_EQ(appServicesStatusName(AppServicesStatus::UnavailableMissing), "UnavailableMissing");
  EXPECT_EQ(appServicesStatusName(AppServicesStatus::UnavailableOther), "UnavailableOther");
}

}  // namespace
}  // namespace coinrig::platform
