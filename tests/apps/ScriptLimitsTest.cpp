// Hostile script input: every bad line ends the run with a JSON error naming its line, never
// a library exception, an overflow or a run without end; text from outside that is not
// UTF-8 still prints as JSON; a screenshot that cannot be written whole is a failure.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ScriptHarness.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

TEST(ScriptLimits, FiguresBeyondTheirRangesAreErrorsWithTheirLine) {
  struct Case {
    const char* script;
    const char* error;
    int line;
  };
  const Case cases[] = {
      {"advance 1e308\n", "bad seconds: '1e308' (from 0 to 10000000)", 1},
      {"launch main\nadvance 1e308\n", "bad seconds: '1e308' (from 0 to 10000000)", 2},
      {"launch main\nadvance 10000000.5\n", "bad seconds: '10000000.5' (from 0 to 10000000)", 2},
      {"launch main\nadvance nan\n", "bad seconds: 'nan'", 2},
      {"launch main\nadvance inf\n", "bad seconds: 'inf'", 2},
      {"launch main\nframes 1e19\n", "bad frame count: '1e19' (from 0 to 1000000000)", 2},
      {"launch main\nframes -1\n", "bad frame count: '-1' (from 0 to 1000000000)", 2},
      {"launch main\nframes 2.5\n", "bad frame count: '2.5' (a whole number)", 2},
      {"clock shift 1e308\n", "bad seconds: '1e308' (from -100000000000 to 100000000000)", 1},
      {"clock shift -1e308\n", "bad seconds: '-1e308' (from -100000000000 to 100000000000)", 1},
      {"clock set 2026-01-01T00:00:00\nclock shift -70000000000\n", "'clock shift' would leave the years 0001 to 9999", 2},
      {"clock set 9999-12-31T23:59:00\nclock shift 60\n", "'clock shift' would leave the years 0001 to 9999", 2},
      {"launch main\ndrag main_menu 0 0 1e300 0\n", "bad x2: '1e300' (from -1000000 to 1000000)", 2},
      {"launch main\ndrag main_menu 0 0 0 10 1e9\n", "bad steps: '1e9' (from 1 to 100000)", 2},
  };
  for (const Case& c : cases) {
    ScriptHarness harness;
    auto r = harness.run(c.script);
    EXPECT_EQ(r.status, 1) << c.script;
    ASSERT_FALSE(r.lines.empty()) << c.script;
    EXPECT_EQ(r.lines.back(), (json{{"error", c.error}, {"line", c.line}})) << c.script;
  }
  // The ends of the ranges run.
  ScriptHarness edges;
  EXPECT_EQ(edges.run("clock set 2026-01-01T00:00:00\nclock shift -60000000000\nclock shift 60000000000\n"
                      "launch main\nframes 0\nadvance 0\n").status, 0);
}

TEST(ScriptLimits, LinesThatAreNotUtf8AreErrorsAndUtf8TextIsNot) {
  struct Case {
    std::string line;
    const char* what;
  };
  const Case cases[] = {
      {"tap \xff", "a byte that never starts a character"},
      {"tap caf\xc3", "a character cut short at the end"},
      {"tap caf\xc3(", "a continuation byte missing"},
      {"tap \xc0\xaf", "an overlong slash"},
      {"tap \xed\xa0\x80", "a UTF-16 surrogate"},
      {"tap \xf4\x90\x80\x80", "past U+10FFFF"},
      {"\x80", "a lone continuation byte"},
  };
  for (const Case& c : cases) {
    ScriptHarness harness;
    auto r = harness.run("launch main\n" + c.line + "\nscreen\n");
    EXPECT_EQ(r.status, 1) << c.what;
    ASSERT_EQ(r.lines.size(), 1u) << c.what;
    EXPECT_EQ(r.lines.back(), (json{{"error", "line is not valid UTF-8"}, {"line", 2}})) << c.what;
  }
  ScriptHarness harness;
  auto r = harness.run("launch main\ntap caf\xc3\xa9 \xf0\x9f\x92\xb0\n");
  EXPECT_EQ(r.lines.back()["error"], "'tap' takes 1 argument(s)");
  r = harness.run("launch main\ntap caf\xc3\xa9\n");
  EXPECT_EQ(r.lines.back()["error"], "unknown element 'caf\xc3\xa9'");

  ScriptHarness longLine;
  r = longLine.run("launch main\n# " + std::string(70000, 'x') + "\n");
  EXPECT_EQ(r.lines.back(), (json{{"error", "line longer than 65536 bytes"}, {"line", 2}}));
}

TEST(ScriptLimits, FileNamesLogLinesAndPreferencesThatAreNotUtf8PrintAsJson) {
  // A data directory whose name is not UTF-8 appears in log lines; a damaged preference
  // file is logged under it and kept aside, and a stray file's name is not UTF-8 either.
  const std::filesystem::path dir = platform::test::makeFreshDirectory("coinrig-utf8-\xff-");
  std::ofstream(dir / "prefs.json") << "{\"muted\": \"\xff\"";
  std::ofstream(dir / "stray-\xfe.txt") << "x";
  ScriptOptions options;
  options.dataDir = dir;
  options.contentDir = COINRIG_TEST_CONTENT_DIR;
  options.syncFiles = false;
  std::istringstream in("launch main\nadvance 1\nlog\nfiles\nprefs\n");
  std::ostringstream out;
  EXPECT_EQ(runScript(in, out, options), 0) << out.str();
  std::vector<json> lines;
  std::istringstream printed(out.str());
  for (std::string line; std::getline(printed, line);) lines.push_back(json::parse(line));  // throws if not JSON
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[1]["files"].contains("stray-\xef\xbf\xbd.txt")) << lines[1];
  bool logged = false;
  for (const json& line : lines[0]["log"]) logged |= line.get<std::string>().find("\xef\xbf\xbd") != std::string::npos;
  EXPECT_TRUE(logged) << lines[0];
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

#ifdef COINRIG_WITH_FRONTEND
TEST(ScriptLimits, AScreenshotOntoAFullDiskIsAFailure) {
  ScriptHarness harness;
  auto r = harness.run("launch main\nadvance 0.5\nscreenshot /dev/full\nscreen\n");
  EXPECT_EQ(r.status, 1);
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines.back(), (json{{"error", "screenshot: cannot write '/dev/full': No space left on device"}, {"line", 3}}));
  // Into a folder that does not exist: an error, and no file.
  const auto missing = harness.dir() / "no" / "shot.png";
  r = harness.run("launch main\nscreenshot " + missing.string() + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.lines.back()["error"].get<std::string>().find("cannot write"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(missing));
}
#endif

}  // namespace
}  // namespace coinrig::app
