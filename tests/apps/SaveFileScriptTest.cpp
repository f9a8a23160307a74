// Save files the game did not write itself, played through `coinrig script` on real files:
// what the .NET runtime reads is read so and written back in the usual form; a file that
// decodes but is not its record is kept aside, logged, and reported by `coinrig save check`.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../platform/TestSupport.h"
#include "SaveTools.h"
#include "ScriptHarness.h"

namespace coinrig::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string variantBytes(const std::string& stem) {
  const fs::path path = fs::path(COINRIG_FIXTURES_DIR) / "variants" / (stem + ".data");
  EXPECT_TRUE(fs::is_regular_file(path)) << "missing fixture " << path;
  return platform::test::readText(path);
}

std::vector<std::string> linesWith(const json& log, const std::string& part) {
  std::vector<std::string> found;
  for (const auto& line : log) {
    if (line.get<std::string>().find(part) != std::string::npos) found.push_back(line);
  }
  return found;
}

json checkLine(const fs::path& dir, int& status) {
  std::ostringstream out;
  status = saveCheck(dir, out);
  return json::parse(out.str().substr(0, out.str().find('\n')));  // the score file comes first
}

TEST(SaveFileScript, AnAppendedStreamIsIgnoredOnceAndTheNextSaveWritesTheUsualFile) {
  ScriptHarness harness;
  const fs::path score = harness.dir() / "score.data";
  platform::test::writeText(score, variantBytes("ScoreData_sample_streamAppended"));

  auto run = harness.run("launch main\ninspect Score\nlog\nadvance 2\nfiles\nlog\nquit\n");
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.lines.size(), 4u);
  EXPECT_EQ(run.out("inspect Score")["fields"]["score"], 1234.5);
  EXPECT_EQ(run.out("inspect Score")["fields"]["highscore"], 2000);
  const auto noted = linesWith(run.out("log")["log"], "read as the .NET runtime reads it");
  ASSERT_EQ(noted.size(), 1u) << run.out("log").dump();
  EXPECT_NE(noted[0].find(score.string()), std::string::npos) << noted[0];
  EXPECT_NE(noted[0].find("153 bytes after the message end"), std::string::npos) << noted[0];
  // Income saved the score file: our own 153 bytes, nothing set aside, nothing noted again.
  EXPECT_EQ(run.out("files")["files"]["score.data"], 153);
  EXPECT_FALSE(run.out("files")["files"].contains("score.data.corrupt"));
  EXPECT_TRUE(linesWith(run.out("log", 1)["log"], "score.data").empty()) << run.out("log", 1).dump();

  int status = 1;
  const json line = checkLine(harness.dir(), status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(line["status"], "ok");
  EXPECT_FALSE(line.contains("note")) << line.dump();
}

// One flipped bit in a name used to give a fresh start without a word, and the next save
// replaced the player's file.
TEST(SaveFileScript, AFileThatIsNotItsRecordIsKeptAsideLoggedAndReported) {
  const struct Case {
    const char* variant;
    const char* reason;
  } cases[] = {
      {"ScoreData_sample_memberBitFlipped", "member 'score' is missing"},
      {"ScoreData_sample_classBitFlipped", "class 'RcoreData', expected 'ScoreData'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    ScriptHarness harness;
    const fs::path score = harness.dir() / "score.data";
    const std::string bytes = variantBytes(c.variant);
    platform::test::writeText(score, bytes);

    int status = 0;
    const json before = checkLine(harness.dir(), status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(before["status"], "error");
    EXPECT_EQ(before["error"], c.reason);

    auto run = harness.run("launch main\ninspect Score\nlog\nadvance 2\nquit\n");
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_EQ(run.out("inspect Score")["fields"]["scoreData"], nullptr);
    const auto damaged = linesWith(run.out("log")["log"], "is damaged");
    ASSERT_EQ(damaged.size(), 1u) << run.out("log").dump();
    EXPECT_NE(damaged[0].find(c.reason), std::string::npos) << damaged[0];
    EXPECT_NE(damaged[0].find("kept as " + score.string() + ".corrupt"), std::string::npos)
        << damaged[0];
    // The player's bytes are kept whole; the game's own new file took the name.
    EXPECT_EQ(platform::test::readText(score.string() + ".corrupt"), bytes);
    const json after = checkLine(harness.dir(), status);
    EXPECT_EQ(after["status"], "ok");
  }
}

}  // namespace
}  // namespace coinrig::app
