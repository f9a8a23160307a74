// The backups in the statistics panel and the question before a set replaces the player's,
// played through the script driver on the real screen data and real files: the list of the
// daily copies, a restore that asks first, an archive dropped on the game that asks too.

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "RecordScript.h"
#include "coinrig/platform/FileSystem.h"
#include "persistence/SaveSet.h"

namespace coinrig::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using Files = std::map<std::string, std::vector<std::uint8_t>>;

// Every file under `dir` with its bytes but those that a few seconds of play rewrite (the
// balance, the statistics, the best scores, the log): what "nothing changed" compares.
Files rig(const fs::path& dir) {
  Files out;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    if (!entry.is_regular_file() || name == "coinrig.log" || name == "score.data" || name == "stats.json" ||
        name == "games.json") {
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    out[name] = std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return out;
}

// The files added, removed or changed between two looks, by name.
std::vector<std::string> changes(const Files& before, const Files& after) {
  std::vector<std::string> out;
  for (const auto& [name, bytes] : before) {
    const auto now = after.find(name);
    if (now == after.end() || now->second != bytes) out.push_back(name);
  }
  for (const auto& [name, bytes] : after) {
    if (!before.contains(name)) out.push_back(name);
  }
  return out;
}

std::string text(const ScriptHarness::Result& result, const std::string& element, std::size_t occurrence = 0) {
  return result.out("element " + element, occurrence).at("text").get<std::string>();
}
bool shown(const ScriptHarness::Result& result, const std::string& element, std::size_t occurrence = 0) {
  return result.out("element " + element, occurrence).at("shown").get<bool>();
}

// The balance the question gives this rig: "Replace this rig (N) with ...".
double mine(const std::string& question) {
  const auto open = question.find('(');
  return open == std::string::npos ? -1 : std::stod(question.substr(open + 1));
}

std::string day(int n) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "2027-01-%02d", n);
  return buffer;
}

// Nine days of play, one launch a day at 10:00 on a balance of 1000 times the day: the
// daily backup of each launch holds the set as the day before left it.
void playNineDays(ScriptHarness& harness) {
  for (int n = 1; n <= 9; ++n) {
    writeBalance(harness, 1000.0 * n);
    const auto played = harness.run("clock set " + day(n) + "T10:00:00\nlaunch main\nadvance 1\nquit\n");
    ASSERT_EQ(played.status, 0);
  }
}

const char* const kOpenBackups = "launch main\nadvance 4\ntap stats_button\ntap backups_button\n";

TEST(BackupPanel, ListsTheSevenDailyCopiesNewestFirstWithTheirDatesAndBalances) {
  ScriptHarness harness;
  playNineDays(harness);
  std::string script = std::string("clock set 2027-01-09T12:00:00\n") + kOpenBackups;
  for (int n = 1; n <= 7; ++n) script += "element backup_restore_" + std::to_string(n) + "\n";
  script += "element backups_note\n";
  const auto result = harness.run(script);
  ASSERT_EQ(result.status, 0);
  // Days 9 back to 3: the oldest two went, seven are kept.
  for (int n = 1; n <= 7; ++n) {
    const std::string row = "backup_restore_" + std::to_string(n);
    EXPECT_TRUE(shown(result, row)) << row;
    const int kept = 10 - n;
    EXPECT_EQ(text(result, row), day(kept) + " 10:00   " + std::to_string(kept) + "000.0 coins   daily") << row;
  }
  EXPECT_NE(text(result, "backups_note").find("Tap one"), std::string::npos);
}

TEST(BackupPanel, ARestoreAsksFirstAndOnlyAYesBringsTheCopyBack) {
  ScriptHarness harness;
  playNineDays(harness);
  writeBalance(harness, 50000);
  // Asked, then declined (by the button, then by Escape as the back gesture does): nothing
  // of the set or its backups changes.
  const auto before = rig(harness.dir());
  const auto declined = harness.run(std::string(kOpenBackups) +
                                    "tap backup_restore_3\n"
                                    "element import_question\nelement import_question_text\n"
                                    "element import_question_mine\nelement import_question_theirs\n"
                                    "tap import_cancel\nelement import_question\nelement save_status\n"
                                    "tap backup_restore_2\nkey Escape\nelement import_question\n"
                                    "quit\n");
  ASSERT_EQ(declined.status, 0);
  EXPECT_TRUE(shown(declined, "import_question"));
  const std::string question = text(declined, "import_question_text");
  EXPECT_GE(mine(question), 50000.0) << question;
  EXPECT_LT(mine(question), 50100.0) << question;
  EXPECT_EQ(question.substr(question.find(')')),
            ") with the backup of 2027-01-07 10:00 (7000.0)? Yours is kept as a backup.");
  EXPECT_EQ(text(declined, "import_question_mine").rfind("THIS RIG\n500", 0), 0U);
  EXPECT_EQ(text(declined, "import_question_theirs"), "REPLACED BY\n7000.0 coins\nkept\n2027-01-07 10:00");
  EXPECT_FALSE(shown(declined, "import_question", 1));
  EXPECT_EQ(text(declined, "save_status"), "Nothing changed: your rig is as it was");
  EXPECT_FALSE(shown(declined, "import_question", 2)) << "Escape answers no";
  EXPECT_EQ(changes(before, rig(harness.dir())), std::vector<std::string>());

  const auto restored = harness.run(std::string(kOpenBackups) +
                                    "tap backup_restore_3\ntap import_confirm\nelement import_question\n"
                                    "inspect Score\nelement save_status\nquit\n");
  ASSERT_EQ(restored.status, 0);
  EXPECT_FALSE(shown(restored, "import_question"));
  EXPECT_EQ(text(restored, "save_status"), "Restored the backup of 2027-01-07 10:00");
  EXPECT_GE(fields(restored, "Score").at("score").get<double>(), 7000.0);
  EXPECT_LT(fields(restored, "Score").at("score").get<double>(), 7100.0);
  // The set it replaced is the newest backup now, and there are still seven.
  const auto backups = persistence::listBackups(harness.dir());
  ASSERT_EQ(backups.size(), 7U);
  EXPECT_EQ(backups.front().reason, "restore");
  platform::RealFileSystem files;
  std::string error;
  const auto kept = persistence::readBackup(files, backups.front(), error);
  ASSERT_TRUE(kept) << error;
  EXPECT_GE(persistence::balanceOf(*kept).value_or(0), 50000.0);
}

TEST(BackupPanel, ADamagedCopyIsNotOfferedAndChangesNothing) {
  ScriptHarness harness;
  playNineDays(harness);
  const auto backups = persistence::listBackups(harness.dir());
  ASSERT_GE(backups.size(), 2U);
  std::ofstream(backups[1].dir / "cpuShop.data", std::ios::binary) << "damaged";
  writeBalance(harness, 50000);
  const auto before = rig(harness.dir());
  const auto result = harness.run(std::string(kOpenBackups) +
                                  "tap backup_restore_2\nelement import_question\nelement save_status\n"
                                  "tap import_confirm\n");
  EXPECT_FALSE(shown(result, "import_question"));
  EXPECT_EQ(text(result, "save_status").rfind("Not restored: backup 2: cpuShop.data ", 0), 0U)
      << text(result, "save_status");
  EXPECT_EQ(result.out("error").at("error"), "element 'import_confirm' is hidden");
  EXPECT_EQ(changes(before, rig(harness.dir())), std::vector<std::string>());
}

constexpr std::int64_t kArchiveTime = 1798618500;  // 2026-12-30T08:15:00Z

// An archive made from another rig's set, its files stamped kArchiveTime.
std::vector<std::uint8_t> archiveOf(double balance) {
  ScriptHarness other;
  writeBalance(other, balance);
  platform::RealFileSystem files;
  return persistence::writeArchive(persistence::readSet(files, other.dir()), kArchiveTime);
}

TEST(BackupPanel, ADroppedArchiveAsksWithBothRigsAndANoChangesNothing) {
  const platform::test::ZoneOverride zone("XYZ-1");  // an hour east of UTC
  ScriptHarness harness;
  writeBalance(harness, 1234.5);
  const fs::path archive = harness.dir().parent_path() / (harness.dir().filename().string() + "-rig.tar");
  const fs::path broken = harness.dir().parent_path() / (harness.dir().filename().string() + "-broken.tar");
  {
    const std::vector<std::uint8_t> bytes = archiveOf(777);
    std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
    // A byte of the balance itself: past the manifest's header and block and the score's header.
    std::vector<std::uint8_t> damaged = bytes;
    damaged[3 * 512 + 140] ^= 0x55;
    std::ofstream(broken, std::ios::binary).write(reinterpret_cast<const char*>(damaged.data()),
                                                  static_cast<std::streamsize>(damaged.size()));
  }
  const auto before = rig(harness.dir());
  const auto asked = harness.run("launch main\nadvance 1\ndrop " + broken.string() +
                                 "\nelement import_question\nelement save_status\n"
                                 "drop " + archive.string() +
                                 "\nelement import_question\nelement import_question_text\n"
                                 "element import_question_theirs\ntap import_cancel\ninspect Score\nquit\n");
  ASSERT_EQ(asked.status, 0);
  EXPECT_FALSE(asked.out("drop", 0).at("question").get<bool>());
  EXPECT_FALSE(shown(asked, "import_question"));
  EXPECT_EQ(text(asked, "save_status").rfind("Not imported: ", 0), 0U) << text(asked, "save_status");
  EXPECT_TRUE(asked.out("drop", 1).at("question").get<bool>());
  EXPECT_TRUE(shown(asked, "import_question", 1));
  const std::string question = text(asked, "import_question_text");
  EXPECT_GE(mine(question), 1234.5) << question;
  EXPECT_EQ(question.substr(question.find(')')),
            ") with the one in " + archive.filename().string() + " (777.0)? Yours is kept as a backup.");
  // The archive's UTC file times, in the device's local time: 09:15 one hour east (the
  // WebAssembly build's C library takes its zone from the JavaScript engine instead).
  const std::time_t stamp = kArchiveTime;
  std::tm local{};
  localtime_r(&stamp, &local);
  char expected[32];
  std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M", &local);
#ifndef __EMSCRIPTEN__
  EXPECT_STREQ(expected, "2026-12-30 09:15");
#endif
  EXPECT_EQ(text(asked, "import_question_theirs"), std::string("REPLACED BY\n777.0 coins\nsaved\n") + expected);
  EXPECT_LT(fields(asked, "Score").at("score").get<double>(), 1300.0);
  for (const auto& backup : persistence::listBackups(harness.dir())) {
    EXPECT_EQ(backup.reason, "daily") << "no backup of a change not made";
  }

  // A question still open when the game ends goes with it.
  const auto left = harness.run("launch main\nadvance 1\ndrop " + archive.string() +
                                "\nquit\nlaunch main\nadvance 1\nelement import_question\ninspect Score\nquit\n");
  EXPECT_FALSE(shown(left, "import_question"));
  EXPECT_LT(fields(left, "Score").at("score").get<double>(), 1300.0);

  const auto taken = harness.run("launch main\nadvance 1\ndrop " + archive.string() +
                                 "\ntap import_confirm\nelement save_status\ninspect Score\nquit\n");
  EXPECT_EQ(text(taken, "save_status"), "Imported " + archive.string());
  EXPECT_LT(fields(taken, "Score").at("score").get<double>(), 800.0);
  const auto backups = persistence::listBackups(harness.dir());
  ASSERT_FALSE(backups.empty());
  EXPECT_EQ(backups.front().reason, "import");
  fs::remove(archive);
  fs::remove(broken);
}

}  // namespace
}  // namespace coinrig::app
