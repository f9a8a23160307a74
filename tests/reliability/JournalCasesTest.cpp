// The two journals on hostile ground, through the real coinrig program on real files: a
// journal of either kind that is damaged, or sound but naming what is no file of the set, is
// kept aside and named in one log line, the game starts, and the save commands answer; a
// group of saves a kill cut short belongs to the set that an import, a restore or an export
// sees; a damaged file that cannot be kept aside is never written over.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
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
using ::testing::Not;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string scoreFile(double balance) {
  const auto bytes = persistence::encodeRecord(persistence::ScoreData{balance, balance});
  return {bytes.begin(), bytes.end()};
}

// A group journal as the save writer writes one: "CRJ1", the count, each name and its bytes,
// and the FNV-1a hash of all of it, every number little-endian.
std::string saveJournal(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out = "CRJ1";
  const auto u32 = [&](std::size_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  };
  u32(entries.size());
  for (const auto& [name, bytes] : entries) {
    u32(name.size());
    out += name;
    u32(bytes.size());
    out += bytes;
  }
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : out) hash = (hash ^ static_cast<std::uint8_t>(c)) * 0x100000001b3ull;
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((hash >> (8 * i)) & 0xff));
  return out;
}

// The lines of the game's log that name `what`.
std::vector<std::string> logLinesNaming(const json& log, const std::string& what) {
  std::vector<std::string> lines;
  for (const json& line : log) {
    if (line.get<std::string>().find(what) != std::string::npos) lines.push_back(line.get<std::string>());
  }
  return lines;
}

class JournalCases : public ::testing::Test {
 protected:
  JournalCases() : root_(platform::test::makeFreshDirectory("coinrig-journals-")), data_(root_ / "data") {
    fs::create_directories(data_);
  }
  ~JournalCases() override {
    std::error_code ec;
    fs::permissions(data_, fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }

  fs::path writeScript(const std::string& text) {
    const fs::path path = root_ / ("script" + std::to_string(++scripts_) + ".txt");
    writeText(path, text);
    return path;
  }

  struct Run {
    int status;
    std::vector<std::string> lines;
  };
  Run run(const std::vector<std::string>& args, bool unprivileged = false) {
    Process process(args, {"/dev/null", unprivileged});
    Run r{0, process.lines()};
    r.status = process.wait();
    return r;
  }
  // A launch on the data directory: its exit status, its log and its balance.
  struct Launch {
    int status;
    json log;
    double score;
  };
  Launch launch(const fs::path& data) {
    const Run r = run({"script", "--data-dir", data.string(), writeScript("launch main\nlog\ninspect Score\nquit\n").string()});
    Launch l{r.status, json::array(), -1};
    if (r.lines.size() >= 2) {
      l.log = json::parse(r.lines[0]).at("log");
      l.score = json::parse(r.lines[1]).at("fields").at("score").get<double>();
    }
    return l;
  }
  double balanceIn(const fs::path& file) {
    const Run r = run({"save", "show", file.string()});
    return r.status == 0 && r.lines.size() == 1 ? json::parse(r.lines[0])["members"]["score"].get<double>() : -1;
  }
  // A played rig in `dir` (a balance, a processor bought), exported to `archive`.
  void playAndExport(const fs::path& dir, double balance, const fs::path& archive) {
    fs::create_directories(dir);
    writeText(dir / "score.data", scoreFile(balance));
    ASSERT_EQ(run({"script", "--data-dir", dir.string(), "--no-sync",
                   writeScript("launch main\ntap menu_button\ntap cpu_0\nadvance 1\nquit\n").string()})
                  .status,
              0);
    const Run exported = run({"save", "export", archive.string(), dir.string()});
    ASSERT_EQ(exported.status, 0) << testing::PrintToString(exported.lines);
  }

  fs::path root_;
  fs::path data_;
  int scripts_ = 0;
};

struct HostileJournal {
  const char* what;
  const char* file;     // "import.journal" or "saves.journal"
  std::string content;  // as it lies on disk
};

void PrintTo(const HostileJournal& journal, std::ostream* out) { *out << journal.what; }

class HostileJournals : public JournalCases, public ::testing::WithParamInterface<HostileJournal> {};

// Beside the journal: a sound balance, a kept copy of a damaged file, and the staged files of
// a change, any of which a journal that is followed would write over.
TEST_P(HostileJournals, IsKeptAsideInOneLineAndTheGameAndTheCommandsGoOn) {
  const HostileJournal& hostile = GetParam();
  const std::string kept = "the bytes of a damaged file, kept for the player";
  const auto lay = [&] {
    writeText(data_ / "score.data", scoreFile(1234));
    writeText(data_ / "score.data.corrupt", kept);
    fs::create_directories(data_ / "import.new");
    writeText(data_ / "import.new" / "score.data", scoreFile(99));
    writeText(data_ / "import.new" / "score.data.corrupt", scoreFile(99));
    writeText(data_ / hostile.file, hostile.content);
  };
  lay();
  const Launch game = launch(data_);
  ASSERT_EQ(game.status, 0) << game.log.dump();
  const fs::path journal = data_ / hostile.file;
  const fs::path aside = data_ / (std::string(hostile.file) + ".corrupt");
  const auto lines = logLinesNaming(game.log, journal.string());
  ASSERT_EQ(lines.size(), 1u) << game.log.dump();
  EXPECT_THAT(lines[0], HasSubstr("kept as " + aside.string()));
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_EQ(readText(aside), hostile.content);
  EXPECT_EQ(game.score, 1234) << "the set is as it was";
  EXPECT_EQ(readText(data_ / "score.data.corrupt"), kept);
  EXPECT_FALSE(fs::exists(data_ / "saves.journal"));
  EXPECT_FALSE(fs::exists(data_ / "import.journal"));

  // Each command meets the journal afresh: one line of JSON, and no death.
  const fs::path archive = root_ / "rig.tar";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"save", "export", archive.string(), data_.string()},
        std::vector<std::string>{"save", "import", archive.string(), data_.string()},
        std::vector<std::string>{"save", "backups", data_.string()},
        std::vector<std::string>{"save", "restore", "1", data_.string()}}) {
    SCOPED_TRACE(args[1]);
    fs::remove_all(data_ / "import.new");
    lay();
    const Run r = run(args);
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status;
    ASSERT_EQ(r.lines.size(), args[1] == "backups" ? r.lines.size() : 1u) << testing::PrintToString(r.lines);
    for (const std::string& line : r.lines) EXPECT_TRUE(json::parse(line, nullptr, false).is_object()) << line;
    EXPECT_EQ(readText(data_ / "score.data.corrupt"), kept);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Journals, HostileJournals,
    ::testing::Values(
        HostileJournal{"entriesNotStrings", "import.journal", R"({"files":[1],"remove":[]})"},
        HostileJournal{"listNotAList", "import.journal", R"({"files":"score.data","remove":[]})"},
        HostileJournal{"notAnObject", "import.journal", R"([["score.data"]])"},
        HostileJournal{"notJson", "import.journal", "{\"files\":[\"score.da"},
        HostileJournal{"namesAKeptCopy", "import.journal", R"({"files":["score.data.corrupt"],"remove":[]})"},
        HostileJournal{"removesAJournal", "import.journal", R"({"files":[],"remove":["saves.journal"]})"},
        HostileJournal{"leavesTheDirectory", "import.journal", R"({"files":[],"remove":["../score.data"]})"},
        HostileJournal{"namesABackupPastTheLast", "import.journal",
                       R"({"files":[],"remove":[],"backup":"backup-9223372036854775807"})"},
        HostileJournal{"savesOverAKeptCopy", "saves.journal", saveJournal({{"score.data.corrupt", "overwritten"}})},
        HostileJournal{"plantsAnImportJournal", "saves.journal",
                       saveJournal({{"import.journal", R"({"files":[],"remove":["score.data"]})"}})},
        HostileJournal{"checksumWrong", "saves.journal", saveJournal({{"score.data", scoreFile(5)}}) + "x"}),
    [](const auto& param) { return std::string(param.param.what); });

TEST_F(JournalCases, AStaleTemporaryFileOfTheImportJournalIsCleaned) {
  writeText(data_ / "score.data", scoreFile(1234));
  writeText(data_ / "import.journal.tmp", R"({"files":["score.data"],"remove":[]})");
  const Launch game = launch(data_);
  ASSERT_EQ(game.status, 0);
  EXPECT_FALSE(fs::exists(data_ / "import.journal.tmp"));
  EXPECT_EQ(game.score, 1234);
}

// A kill during a purchase leaves its group's journal. Whatever runs next finishes it first:
// the import keeps it in the set it replaces (as the backup), and no later start writes the
// old game's files over the imported set; an export sees it too.
TEST_F(JournalCases, APurchaseCutShortBelongsToTheSetThatIsReplacedOrExported) {
  const fs::path archive = root_ / "rig.tar";
  playAndExport(root_ / "other", 5e9, archive);
  const double imported = balanceIn(root_ / "other" / "score.data");
  ASSERT_GT(imported, 0);
  const auto cutShort = [&] {
    writeText(data_ / "score.data", scoreFile(1000));
    writeText(data_ / "saves.journal", saveJournal({{"score.data", scoreFile(777)}, {"stats.json", "{}"}}));
  };

  cutShort();
  const Run import = run({"save", "import", archive.string(), data_.string()});
  ASSERT_EQ(import.status, 0) << testing::PrintToString(import.lines);
  EXPECT_FALSE(fs::exists(data_ / "saves.journal"));
  const Run listed = run({"save", "backups", data_.string()});
  ASSERT_EQ(listed.status, 0);
  ASSERT_FALSE(listed.lines.empty());
  const fs::path backup = json::parse(listed.lines[0])["dir"].get<std::string>();
  EXPECT_EQ(balanceIn(backup / "score.data"), 777) << "the purchase is part of the set kept";
  const Launch game = launch(data_);
  ASSERT_EQ(game.status, 0);
  EXPECT_EQ(logLinesNaming(game.log, "interrupted save").size(), 0u) << game.log.dump();
  EXPECT_EQ(game.score, imported) << "the imported set, not the old game's files";

  // The launch kept a daily backup too: the import's is found by its reason.
  std::string importBackup;
  for (const std::string& line : run({"save", "backups", data_.string()}).lines) {
    if (json::parse(line)["reason"] == "import") importBackup = std::to_string(json::parse(line)["backup"].get<int>());
  }
  ASSERT_FALSE(importBackup.empty());
  cutShort();
  const Run restore = run({"save", "restore", importBackup, data_.string()});
  ASSERT_EQ(restore.status, 0) << testing::PrintToString(restore.lines);
  EXPECT_EQ(balanceIn(data_ / "score.data"), 777) << "the backup the import kept";
  EXPECT_FALSE(fs::exists(data_ / "saves.journal"));
  const Run after = run({"save", "backups", data_.string()});
  ASSERT_FALSE(after.lines.empty());
  EXPECT_EQ(balanceIn(fs::path(json::parse(after.lines[0])["dir"].get<std::string>()) / "score.data"), 777)
      << "the restore kept the set with the purchase cut short, finished";

  cutShort();
  const fs::path exported = root_ / "now.tar";
  ASSERT_EQ(run({"save", "export", exported.string(), data_.string()}).status, 0);
  const fs::path unpacked = root_ / "unpacked";
  fs::create_directories(unpacked);
  ASSERT_EQ(run({"save", "import", exported.string(), unpacked.string()}).status, 0);
  EXPECT_EQ(balanceIn(unpacked / "score.data"), 777);
}

// Read-only, a damaged score file can be neither decoded nor moved aside; once the directory
// is writable again while the game runs, its saves must still not replace the only copy.
TEST_F(JournalCases, ADamagedFileThatCannotBeKeptAsideIsNeverWrittenOver) {
  const std::string damaged = scoreFile(1e9).substr(0, 120);
  writeText(data_ / "score.data", damaged);
  handOver(root_);
  ASSERT_EQ(::chmod(data_.c_str(), 0555), 0);
  Process game({"script", "--data-dir", data_.string()}, {std::nullopt, true});
  game.send("launch main\nadvance 2\nlog\n");
  std::string log;
  for (std::string line = game.line(std::chrono::seconds(60)); !line.empty(); line = game.line(std::chrono::seconds(60))) {
    if (line.find("\"log\"") != std::string::npos) {
      log = line;
      break;
    }
  }
  EXPECT_THAT(log, HasSubstr("could not be kept aside"));
  ASSERT_EQ(::chmod(data_.c_str(), 0755), 0);
  game.send("advance 3\ntap menu_button\ntap cpu_0\nadvance 2\nquit\n");
  EXPECT_EQ(game.wait(), 0);
  EXPECT_EQ(readText(data_ / "score.data"), damaged) << "the only copy of the damaged bytes";
  // A later start keeps it aside, and plays on with a fresh score file.
  const Launch next = launch(data_);
  ASSERT_EQ(next.status, 0);
  EXPECT_EQ(readText(data_ / "score.data.corrupt"), damaged);
}

}  // namespace
}  // namespace coinrig::reliability
