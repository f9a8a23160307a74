// What a device's files can do to the game, through the real coinrig program on real files:
// two games on one directory, an import or restore beside a running game, a stale temporary
// file that is a link, save files that are devices or pipes, a file the game may not read,
// and a purchase made while the directory is read-only. Where file modes must hold, the game
// runs as "nobody" when the tests run as root (as CI does).

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../platform/TestSupport.h"
#include "Process.h"
#include "nrbf/SnapshotRecords.h"

namespace coinrig::reliability {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::HasSubstr;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string scoreFile(double balance) {
  const auto bytes = persistence::encodeRecord(persistence::ScoreData{balance, balance});
  return {bytes.begin(), bytes.end()};
}

// The log lines of a `log` command's output line.
std::string logOf(const std::string& line) {
  const json parsed = json::parse(line, nullptr, false);
  return parsed.is_object() && parsed.contains("log") ? parsed["log"].dump() : "(no log: " + line + ")";
}

// The next `log` output of a running game, past the notes a tap prints on a row no finger
// could reach.
std::string nextLog(Process& game) {
  for (;;) {
    const std::string line = game.line(std::chrono::seconds(60));
    const json parsed = json::parse(line, nullptr, false);
    if (line.empty() || !parsed.is_object() || !parsed.contains("tap")) return logOf(line);
  }
}

class FileCasesTest : public ::testing::Test {
 protected:
  FileCasesTest()
      : root_(platform::test::makeFreshDirectory("coinrig-files-")), data_(root_ / "data") {
    fs::create_directories(data_);
  }
  ~FileCasesTest() override {
    std::error_code ec;
    fs::permissions(data_, fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }
  std::vector<std::string> script() const { return {"script", "--data-dir", data_.string()}; }
  fs::path writeScript(const std::string& text) {
    const fs::path path = root_ / ("script" + std::to_string(++scripts_) + ".txt");
    writeText(path, text);
    return path;
  }
  // Every save file decodes or is missing.
  void expectSaveCheckPasses() {
    Process check({"save", "check", data_.string()}, {"/dev/null"});
    const auto lines = check.lines();
    EXPECT_EQ(check.wait(), 0) << testing::PrintToString(lines);
  }

  fs::path root_;
  fs::path data_;
  int scripts_ = 0;
};

TEST_F(FileCasesTest, OfTwoGamesStartedTogetherOnOneDirectoryOneSaysTheGameIsRunningAndExits) {
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Process first(script());
    Process second(script());
    first.send("launch main\nscreen\n");
    second.send("launch main\nscreen\n");
    const std::string a = first.line(std::chrono::seconds(60));
    const std::string b = second.line(std::chrono::seconds(60));
    const std::string running = R"({"screen":1})";
    ASSERT_TRUE((a == running) != (b == running)) << a << " / " << b;
    Process& loser = a == running ? second : first;
    const std::string error = a == running ? b : a;
    EXPECT_THAT(error, HasSubstr("the game is already running"));
    EXPECT_THAT(error, HasSubstr(data_.string()));
    EXPECT_EQ(loser.wait(), 1);
    EXPECT_EQ((a == running ? first : second).wait(), 0);
  }
  expectSaveCheckPasses();
}

// A running game would save its own state over an imported or restored set at its next save,
// or mix the two: while it holds the directory both commands refuse and change nothing.
TEST_F(FileCasesTest, ImportAndRestoreRefuseWhileAGameHoldsTheDirectory) {
  const auto run = [](const std::vector<std::string>& args) {
    Process command(args, {"/dev/null"});
    const auto lines = command.lines();
    return std::pair{command.wait(), lines.empty() ? json() : json::parse(lines.back(), nullptr, false)};
  };
  const auto score = [&] {
    const auto [status, line] = run({"save", "show", (data_ / "score.data").string()});
    return status == 0 ? line["members"]["score"] : json();
  };
  const fs::path small = root_ / "small.tar";
  const fs::path large = root_ / "large.tar";
  writeText(data_ / "score.data", scoreFile(111));
  ASSERT_EQ(run({"save", "export", small.string(), data_.string()}).first, 0);
  writeText(data_ / "score.data", scoreFile(222));
  ASSERT_EQ(run({"save", "export", large.string(), data_.string()}).first, 0);
  // Backup 1 holds the small set, the directory the large one.
  ASSERT_EQ(run({"save", "import", small.string(), data_.string()}).first, 0);
  ASSERT_EQ(run({"save", "import", large.string(), data_.string()}).first, 0);
  ASSERT_EQ(score(), 222.0);

  Process game(script());
  game.send("launch main\nscreen\n");
  ASSERT_EQ(game.line(std::chrono::seconds(60)), R"({"screen":1})");
  for (const auto& [args, verb] :
       {std::pair{std::vector<std::string>{"save", "import", small.string(), data_.string()}, "import"},
        std::pair{std::vector<std::string>{"save", "restore", "1", data_.string()}, "restore"}}) {
    SCOPED_TRACE(verb);
    const auto [status, line] = run(args);
    EXPECT_EQ(status, 1);
    ASSERT_TRUE(line.contains("error")) << line;
    EXPECT_EQ(line["error"], std::string("cannot ") + verb + " while another Coin Rig process is using " +
                                 data_.string() + ": close the game and try again");
    EXPECT_FALSE(fs::exists(data_ / "import.new"));
    EXPECT_FALSE(fs::exists(data_ / "import.journal"));
    EXPECT_EQ(score(), 222.0);
  }
  // Looking needs no lock.
  EXPECT_EQ(run({"save", "backups", data_.string()}).first, 0);
  game.send("quit\n");
  EXPECT_EQ(game.wait(), 0);

  // The game gone, both go through: the import's backup is the set it replaced.
  EXPECT_EQ(run({"save", "import", small.string(), data_.string()}).first, 0);
  EXPECT_EQ(score(), 111.0);
  EXPECT_EQ(run({"save", "restore", "1", data_.string()}).first, 0);
  EXPECT_EQ(score(), 222.0);
  expectSaveCheckPasses();
}

TEST_F(FileCasesTest, AStaleTemporaryFileThatIsALinkIsNeverWrittenThrough) {
  const fs::path victim = root_ / "outside.txt";
  writeText(victim, "not the game's");
  for (const char* name : {"score.data.tmp", "prefs.json.tmp", "games.json.tmp"}) fs::create_symlink(victim, data_ / name);
  Process game(script(), {writeScript("launch main\nadvance 6\nquit\n")});
  EXPECT_EQ(game.wait(), 0);
  EXPECT_EQ(readText(victim), "not the game's");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data_ / "score.data")));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data_ / "prefs.json")));
  for (const char* name : {"score.data.tmp", "prefs.json.tmp", "games.json.tmp"}) EXPECT_FALSE(fs::exists(fs::symlink_status(data_ / name))) << name;
  expectSaveCheckPasses();
}

TEST_F(FileCasesTest, SaveFilesThatAreDevicesOrPipesNeitherHangNorFillTheMemory) {
  fs::create_symlink("/dev/zero", data_ / "score.data");
  fs::create_symlink("/dev/urandom", data_ / "prefs.json");
  ASSERT_EQ(::mkfifo((data_ / "cpuShop.data").c_str(), 0644), 0);
  Process game(script(), {writeScript("launch main\nadvance 2\nlog\nquit\n")});
  const std::string log = logOf(game.line(std::chrono::seconds(60)));
  EXPECT_EQ(game.wait(), 0);
  EXPECT_THAT(log, HasSubstr("score.data: not a regular file"));
  EXPECT_THAT(log, HasSubstr("cpuShop.data: not a regular file"));
  EXPECT_THAT(log, HasSubstr("prefs.json: not a regular file"));
  // They were moved aside, and the game's own files took their names.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data_ / "score.data")));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(data_ / "score.data.unreadable")));
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(data_ / "cpuShop.data.unreadable")));
  expectSaveCheckPasses();
}

TEST_F(FileCasesTest, AFileTheGameMayNotReadIsKeptAsideNotWrittenOver) {
  handOver(root_);
  const std::string bytes = scoreFile(1e15);
  writeText(data_ / "score.data", bytes);
  // Owned by root where the game runs as nobody, else unreadable to its owner.
  ASSERT_EQ(::chmod((data_ / "score.data").c_str(), dropsRoot() ? 0600 : 0), 0);
  Process game(script(), {writeScript("launch main\nadvance 2\nlog\nquit\n"), true});
  const std::string log = logOf(game.line(std::chrono::seconds(60)));
  EXPECT_EQ(game.wait(), 0);
  EXPECT_THAT(log, HasSubstr("score.data cannot be read"));
  EXPECT_THAT(log, HasSubstr("kept as " + (data_ / "score.data.unreadable").string()));
  ::chmod((data_ / "score.data.unreadable").c_str(), 0600);
  EXPECT_EQ(readText(data_ / "score.data.unreadable"), bytes);
  EXPECT_TRUE(fs::exists(data_ / "score.data"));  // the fresh game's own balance
}

TEST_F(FileCasesTest, APurchaseMadeWhileTheDirectoryIsReadOnlyIsOnDiskOnceItIsWritable) {
  writeText(data_ / "score.data", scoreFile(1e9));
  handOver(root_);
  ASSERT_EQ(::chmod(data_.c_str(), 0555), 0);
  Process game(script(), {std::nullopt, true});
  game.send("launch main\ntap cpu_0\nlog\n");
  const std::string failed = nextLog(game);
  EXPECT_THAT(failed, HasSubstr("Save failed for " + (data_ / "score.data").string()));
  EXPECT_THAT(failed, HasSubstr("Save failed for " + (data_ / "cpuShop.data").string()));
  EXPECT_FALSE(fs::exists(data_ / "cpuShop.data"));

  // Writable again: the game keeps trying, and nothing new needs to be bought for it.
  ASSERT_EQ(::chmod(data_.c_str(), 0755), 0);
  game.send("advance 2\nlog\n");
  const std::string written = logOf(game.line(std::chrono::seconds(60)));
  EXPECT_THAT(written, HasSubstr("Save written for " + (data_ / "cpuShop.data").string() + " after failing earlier"));
  game.send("quit\n");
  EXPECT_EQ(game.wait(), 0);
  Process show({"save", "show", (data_ / "cpuShop.data").string()}, {"/dev/null"});
  const auto lines = show.lines();
  ASSERT_EQ(show.wait(), 0) << testing::PrintToString(lines);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(json::parse(lines[0])["members"]["owned"][0], 1);
  Process installed({"save", "show", (data_ / "installed.data").string()}, {"/dev/null"});
  const auto installedLines = installed.lines();
  ASSERT_EQ(installed.wait(), 0);
  EXPECT_EQ(json::parse(installedLines.at(0))["members"]["cpuInstalled"], 1);
}

}  // namespace
}  // namespace coinrig::reliability
