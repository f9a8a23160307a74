/*
 * Checks how deployment settings are merged from a content file and an optional user file, and
 * what is logged when either is missing or faulty. Each test writes JSON into a fresh temporary
 * directory, runs the loader on real files, then compares the returned strings and the lines held
 * in the in-memory log. The files must be written before the load call, since the result is a
 * snapshot of what was on disk then.
 */
#include "coinrig/platform/Settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "coinrig/platform/FileSystem.h"
#include "coinrig/platform/Log.h"

namespace coinrig::platform {
namespace {

using test::TempDir;
using test::writeText;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

constexpr const char* kFullContent = R"({
  "rewardedAdUnitId": "unit-1",
  "gamesAppId": "app-1",
  "leaderboardAndroid": "board-android",
  "leaderboardIos": "board-ios"
})";

class SettingsTest : public ::testing::Test {
 protected:
  // Neither path has to exist: a test leaves a file out simply by not writing it before this call.
  DeploymentSettings load() { return loadDeploymentSettings(files, log, content, user); }

  // Must stay declared before the two paths: members are initialised in declaration order, and
  // both are built from this directory.
  TempDir dir;
  std::filesystem::path content = dir / "settings.json";
  std::filesystem::path user = dir / "user-settings.json";
  RealFileSystem files;
  MemoryLog log;
};

TEST_F(SettingsTest, ReadsEveryKeyOfTheContentFile) {
  writeText(content, kFullContent);
  const DeploymentSettings settings = load();
  EXPECT_EQ(settings.rewardedAdUnitId, "unit-1");
  EXPECT_EQ(settings.gamesAppId, "app-1");
  EXPECT_EQ(settings.leaderboardAndroid, "board-android");
  EXPECT_EQ(settings.leaderboardIos, "board-ios");
  EXPECT_THAT(log.lines, IsEmpty()) << "no user file is the usual case";
}

TEST_F(SettingsTest, TheUserFileOverridesSingleKeys) {
  writeText(content, kFullContent);
  // An empty string counts as a value, so it replaces "board-ios" with "" instead of falling back
  // to the content file.
  writeText(user, R"({"gamesAppId": "my-app", "leaderboardIos": ""})");
  const DeploymentSettings settings = load();
  EXPECT_EQ(settings.rewardedAdUnitId, "unit-1");
  EXPECT_EQ(settings.gamesAppId, "my-app");
  EXPECT_EQ(settings.leaderboardAndroid, "board-android");
  EXPECT_EQ(settings.leaderboardIos, "");
  EXPECT_THAT(log.lines, IsEmpty());
}

TEST_F(SettingsTest, AMissingContentFileIsLoggedAndTheUserFileStillCounts) {
  writeText(user, R"({"rewardedAdUnitId": "unit-user"})");
  const DeploymentSettings settings = load();
  EXPECT_EQ(settings.rewardedAdUnitId, "unit-user");
  EXPECT_EQ(settings.gamesAppId, "");
  EXPECT_THAT(log.lines, ElementsAre(AllOf(HasSubstr(content.string()), HasSubstr("not found"))));
}

TEST_F(SettingsTest, MalformedFilesAreLoggedAndWhatWasReadIsKept) {
  const struct {
    const char* name;
    const char* contentText;
    const char* userText;
    const char* logged;
  } cases[] = {
      {"content not JSON", "{\"gamesAppId\": ", R"({"leaderboardIos": "u"})", "parse error"},
      {"content an array", "[\"app\"]", R"({"leaderboardIos": "u"})", "not an object"},
      {"user not JSON", kFullContent, "nope", "parse error"},
      {"user a string", kFullContent, "\"gamesAppId\"", "not an object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is shared by all cases, so without this the second case would see two lines and fail
    // the size check.
    log.lines.clear();
    writeText(content, c.contentText);
    writeText(user, c.userText);
    const DeploymentSettings settings = load();
    // Stops the test here on a wrong count, because the next lines index the first entry.
    ASSERT_THAT(log.lines, SizeIs(1));
    EXPECT_THAT(log.lines[0], HasSubstr("is malformed"));
    EXPECT_THAT(log.lines[0], HasSubstr(c.logged));
    // A user text starting with a brace marks the cases where the content file is the broken one:
    // only the user's "u" survives. In the other two the user file is broken and the content
    // values stand.
    if (std::string(c.userText).front() == '{') {
      EXPECT_EQ(settings.leaderboardIos, "u");
      EXPECT_EQ(settings.gamesAppId, "");
    } else {
      EXPECT_EQ(settings.gamesAppId, "app-1");
      EXPECT_EQ(settings.leaderboardIos, "board-ios");
    }
  }
}

TEST_F(SettingsTest, NonStringAndUnknownKeysAreIgnoredWithALogLine) {
  writeText(content, R"({
    "rewardedAdUnitId": 12,
    "gamesAppId": "app-1",
    "leaderboardAndroid": null,
    "leaderboardIos": ["x"],
    "leaderbordIos": "typo"
  })");
  writeText(user, R"({"gamesAppId": true})");
  const DeploymentSettings settings = load();
  EXPECT_EQ(settings.rewardedAdUnitId, "");
  // The user file's boolean is skipped, not applied as empty, so the content file's value remains.
  EXPECT_EQ(settings.gamesAppId, "app-1");
  EXPECT_EQ(settings.leaderboardAndroid, "");
  EXPECT_EQ(settings.leaderboardIos, "");
  // Four lines come from the content file (three wrong types and one unknown key) and one from the
  // user file.
  ASSERT_THAT(log.lines, SizeIs(5));
  EXPECT_THAT(log.lines,
              ::testing::UnorderedElementsAre(
                  HasSubstr("\"rewardedAdUnitId\" is an integer, not a string"),
                  HasSubstr("\"leaderboardAndroid\" is null, not a string"),
                  HasSubstr("\"leaderboardIos\" is an array, not a string"),
                  HasSubstr("unknown key \"leaderbordIos\""),
                  AllOf(HasSubstr(user.string()), HasSubstr("\"gamesAppId\" is a boolean"))));
}

TEST_F(SettingsTest, AnEmptyUserPathMeansNoUserFile) {
  writeText(content, kFullContent);
  const DeploymentSettings settings = loadDeploymentSettings(files, log, content, {});
  EXPECT_EQ(settings.gamesAppId, "app-1");
  EXPECT_THAT(log.lines, IsEmpty());
}

}  // namespace
}  // namespace coinrig::platform
