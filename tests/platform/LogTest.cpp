/*
 * Checks a log that sends stamped lines to a file or standard error and keeps the bare texts in
 * memory for takeRecent. The two treat repeats differently: the file folds a run of equal lines
 * into one line and a count, while takeRecent gives every kept one back. Both are bounded, the
 * memory by a number of lines and the file by its size. Tests read the file while the log is open,
 * or after its scope has ended when they need the last count.
 */
#include "coinrig/platform/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace coinrig::platform {
namespace {

using test::readText;
using test::TempDir;
using test::writeText;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The newline that ends the text adds no empty line: "a\nb\n" gives two entries.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "[2026-12-22 20:00:00.123] [info] text": the stamp's shape, then level and text exactly.
bool isLogLine(const std::string& line, const std::string& level, const std::string& text) {
  // Each d accepts any digit and every other character must match itself, so the check does not
  // depend on the clock.
  const std::string stamp = "[dddd-dd-dd dd:dd:dd.ddd] ";
  // Must come first: the loop below indexes as far as the stamp reaches.
  if (line.size() < stamp.size()) return false;
  for (std::size_t i = 0; i < stamp.size(); ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    if (stamp[i] == 'd' ? !digit : line[i] != stamp[i]) return false;
  }
  return line.substr(stamp.size()) == "[" + level + "] " + text;
}

TEST(AppLog, AppendsTimedLinesToItsFile) {
  TempDir dir;
  const auto file = dir / "coinrig.log";
  // Earlier contents show that opening appends instead of truncating.
  writeText(file, "an earlier run\n");
  {
    AppLog log(file, false);
    log.info("Signed in!");
    log.error("Sign-in failed...");
    // Lines must be on disk at once: a crash must not eat the last ones.
    const auto lines = linesOf(readText(file));
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0], "an earlier run");
    EXPECT_TRUE(isLogLine(lines[1], "info", "Signed in!")) << lines[1];
    EXPECT_TRUE(isLogLine(lines[2], "error", "Sign-in failed...")) << lines[2];
  }
  AppLog again(file, false);
  again.info("second run");
  // One old line, two from the first log and one from the second.
  EXPECT_EQ(linesOf(readText(file)).size(), 4U);
}

TEST(AppLog, CreatesTheFilesDirectory) {
  TempDir dir;
  // The logs directory does not exist yet; the log makes it.
  const auto file = dir / "logs" / "coinrig.log";
  AppLog log(file, false);
  log.info("hello");
  EXPECT_EQ(linesOf(readText(file)).size(), 1U);
}

TEST(AppLog, TakeRecentGivesTextsSinceTheLastCall) {
  // Has no file and is quiet, so what it is told can only be seen through takeRecent, which
  // empties the memory and leaves out stamp and level.
  AppLog log({}, false);
  EXPECT_THAT(log.takeRecent(), IsEmpty());
  log.info("one");
  log.error("two");
  EXPECT_THAT(log.takeRecent(), ElementsAre("one", "two"));
  EXPECT_THAT(log.takeRecent(), IsEmpty());
  log.info("three");
  EXPECT_THAT(log.takeRecent(), ElementsAre("three"));
}

TEST(AppLog, WritesToStandardErrorUnlessQuiet) {
  {
    AppLog log({}, true);
    ::testing::internal::CaptureStderr();
    log.info("to stderr");
    // Fetching the text also ends the capture, so each capture needs exactly one fetch before the
    // next begins.
    const auto lines = linesOf(::testing::internal::GetCapturedStderr());
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_TRUE(isLogLine(lines[0], "info", "to stderr")) << lines[0];
  }
  AppLog quiet({}, false);
  ::testing::internal::CaptureStderr();
  quiet.info("kept quiet");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(AppLog, AFileThatCannotBeOpenedFallsBackToStandardError) {
  TempDir dir;
  // A plain file where a directory is needed makes the open fail without relying on permissions.
  writeText(dir / "not-a-dir", "");
  const auto file = dir / "not-a-dir" / "coinrig.log";
  ::testing::internal::CaptureStderr();
  std::vector<std::string> recent;
  {
    // Asked to be quiet, yet it falls back to standard error. The capture already runs here, so a
    // message from the constructor is caught too.
    AppLog log(file, false);
    log.info("still logged");
    recent = log.takeRecent();
  }
  const std::string stderrText = ::testing::internal::GetCapturedStderr();
  // The open error itself is a log line and comes before the first message.
  ASSERT_EQ(recent.size(), 2U);
  EXPECT_THAT(recent[0], HasSubstr("Cannot open log file " + file.string()));
  EXPECT_EQ(recent[1], "still logged");
  EXPECT_THAT(stderrText, HasSubstr("[error] Cannot open log file"));
  EXPECT_THAT(stderrText, HasSubstr("[info] still logged"));
}

TEST(AppLog, KeepsOnlyTheNewestLinesAndSaysHowManyWent) {
  AppLog log({}, false);
  const std::size_t extra = 5;
  // Numbers 0 to 4 are pushed out, so the oldest one kept reads "5".
  for (std::size_t i = 0; i < AppLog::kMaxRecentLines + extra; ++i) {
    log.info(std::to_string(i));
  }
  const auto recent = log.takeRecent();
  // The notice about dropped lines comes on top of the full limit. It is given once: the next take
  // starts with a fresh count.
  ASSERT_EQ(recent.size(), AppLog::kMaxRecentLines + 1);
  EXPECT_EQ(recent.front(), "(5 earlier lines dropped)");
  EXPECT_EQ(recent[1], std::to_string(extra));
  EXPECT_EQ(recent.back(), std::to_string(AppLog::kMaxRecentLines + extra - 1));
  log.info("after");
  EXPECT_THAT(log.takeRecent(), ElementsAre("after"));
}

TEST(AppLog, ARepeatedLineIsTakenEveryTimeAndCountsTowardsTheLimit) {
  AppLog log({}, false);
  log.info("first");
  // More repeats of one line than the log keeps: the oldest go, from the front.
  for (std::size_t i = 0; i < AppLog::kMaxRecentLines + 2; ++i) log.info("again");
  log.error("again");  // the same text at another level is another repetition
  log.info("last");
  // With a limit of N, N + 5 lines went in: "first", N + 3 times "again" and "last". The five
  // dropped are "first" and four of the repeats, which leaves N - 1 repeats and "last".
  const auto recent = log.takeRecent();
  ASSERT_EQ(recent.size(), AppLog::kMaxRecentLines + 1);
  EXPECT_EQ(recent.front(), "(5 earlier lines dropped)");
  EXPECT_EQ(std::count(recent.begin(), recent.end(), "again"), static_cast<std::ptrdiff_t>(AppLog::kMaxRecentLines - 1));
  EXPECT_EQ(recent.back(), "last");
  // Equals the line before it, but that one was already taken, so it comes back exactly once.
  log.info("last");
  EXPECT_THAT(log.takeRecent(), ElementsAre("last"));
}

// Texts and levels are parallel lists: the same index belongs to the same line.
TEST(MemoryLog, KeepsLinesWithTheirLevels) {
  MemoryLog log;
  log.info("a");
  log.error("b");
  EXPECT_THAT(log.lines, ElementsAre("a", "b"));
  EXPECT_THAT(log.levels, ElementsAre(LogLevel::Info, LogLevel::Error));
}

TEST(AppLog, ARepeatedLineIsStoredOnceWithItsCountButTakenEveryTime) {
  TempDir dir;
  const auto file = dir / "coinrig.log";
  {
    AppLog log(file, false);
    // The first is written as a line and the other 3599 are only counted; the count is written
    // when a different line arrives.
    for (int i = 0; i < 3600; ++i) log.info("Highscore update success: True");
    log.error("Save failed for score.data: disk full");
    log.info("Highscore update success: True");
    log.info("Highscore update success: True");
    // The script's log command sees every line as the game wrote it.
    const auto recent = log.takeRecent();
    // 3600 repeats, the error and two more repeats, none of them folded, so the error sits at
    // index 3600.
    ASSERT_EQ(recent.size(), 3603U);
    EXPECT_EQ(recent[3599], "Highscore update success: True");
    EXPECT_EQ(recent[3600], "Save failed for score.data: disk full");
  }
  // Read after the scope has ended, because the final run's count is still pending while the log
  // is open.
  const auto lines = linesOf(readText(file));
  ASSERT_EQ(lines.size(), 5U);
  EXPECT_TRUE(isLogLine(lines[0], "info", "Highscore update success: True")) << lines[0];
  EXPECT_TRUE(isLogLine(lines[1], "info", "(the line above repeated 3599 more times)")) << lines[1];
  EXPECT_TRUE(isLogLine(lines[2], "error", "Save failed for score.data: disk full")) << lines[2];
  EXPECT_TRUE(isLogLine(lines[3], "info", "Highscore update success: True")) << lines[3];
  // The last count is stored when the log ends.
  EXPECT_TRUE(isLogLine(lines[4], "info", "(the line above repeated 1 more times)")) << lines[4];
}

TEST(AppLog, TheFileStaysNearItsLimitWithOneOlderFile) {
  TempDir dir;
  const auto file = dir / "coinrig.log";
  {
    AppLog log(file, false);
    // About 3 MB of distinct lines.
    for (int i = 0; i < 30000; ++i) log.info("Line " + std::to_string(i) + std::string(80, '.'));
    (void)log.takeRecent();
  }
  // The older file carries a 1 before its extension.
  const auto older = dir / "coinrig.1.log";
  ASSERT_TRUE(std::filesystem::exists(older));
  EXPECT_LE(std::filesystem::file_size(file), AppLog::kMaxFileSize);
  EXPECT_LE(std::filesystem::file_size(older), AppLog::kMaxFileSize);
  // Counting all entries shows that just one older file is kept, however often the log moved on to
  // a new one.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 2U);
  // The newest lines are in the current file, the ones before them in the older one.
  const auto current = linesOf(readText(file));
  ASSERT_FALSE(current.empty());
  EXPECT_THAT(current.back(), HasSubstr("Line 29999."));
  const auto before = linesOf(readText(older));
  ASSERT_FALSE(before.empty());
  EXPECT_NE(before.back().find("Line "), std::string::npos);
}

}  // namespace
}  // namespace coinrig::platform
