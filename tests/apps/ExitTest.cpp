// `coinrig script`'s end of the process (ScriptOptions::endsProcess, GameHost::endForExit)
// writes what the destructors write, in the same order: the files a game leaves, byte for
// byte, and the log, line for line, whatever state the script ends in.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ScriptHarness.h"

namespace coinrig::app {
namespace {

namespace fs = std::filesystem;

// Every file below the data directory but the log, by its path there.
std::map<std::string, std::string> filesOf(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().filename() == "coinrig.log") continue;
    files[fs::relative(entry.path(), dir).string()] = platform::test::readText(entry.path());
  }
  return files;
}

// The log's lines without their time stamps, the data directory's path spelt DIR.
std::vector<std::string> logOf(const fs::path& dir) {
  std::vector<std::string> lines;
  std::istringstream text(platform::test::readText(dir / "coinrig.log"));
  for (std::string line; std::getline(text, line);) {
    line = line.substr(std::min(line.find("] [") + 2, line.size()));
    for (auto at = line.find(dir.string()); at != std::string::npos; at = line.find(dir.string())) {
      line.replace(at, dir.string().size(), "DIR");
    }
    lines.push_back(line);
  }
  return lines;
}

struct Ending {
  const char* what;
  const char* script;
  int status;
};

class ProcessEnd : public ::testing::TestWithParam<Ending> {};

TEST_P(ProcessEnd, WritesWhatTheDestructorsWrite) {
  const Ending& ending = GetParam();
  // A fixed clock: the statistics' start and the backups carry its dates.
  const std::string script = std::string("clock set 2026-03-01T10:00:00\n") + ending.script;
  ScriptHarness destroyed;
  ScriptHarness ended;
  ScriptOptions atExit;
  atExit.endsProcess = true;
  const auto expected = destroyed.run(script);
  const auto got = ended.run(script, atExit);

  EXPECT_EQ(expected.status, ending.status);
  EXPECT_EQ(got.status, ending.status);
  EXPECT_EQ(got.lines, expected.lines);
  const auto files = filesOf(ended.dir());
  EXPECT_EQ(files, filesOf(destroyed.dir()));
  EXPECT_TRUE(files.contains("stats.json"));
  const auto log = logOf(ended.dir());
  EXPECT_EQ(log, logOf(destroyed.dir()));
  // The best-score report repeats every second: its count is stored at the very end.
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(log.back().starts_with("[info] (the line above repeated")) << log.back();
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ProcessEnd,
    ::testing::Values(Ending{"MainScreenRunning", "launch main\nadvance 12.5\n", 0},
                      Ending{"AfterQuit", "launch main\nadvance 4\nquit\n", 0},
                      Ending{"OpeningScreenThenMain", "launch\nadvance 9\n", 0},
                      Ending{"AfterAFailedCommand", "launch main\nadvance 6\ntap no_such_element\nadvance 5\n", 1}),
    [](const auto& param) { return std::string(param.param.what); });

}  // namespace
}  // namespace coinrig::app
