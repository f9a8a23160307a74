// Save archives and backups: `coinrig save export/import/backups/restore` on real save sets
// played through the script driver, real files and the real command.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "RecordScript.h"
#include "SaveArchive.h"
#include "coinrig/platform/FileSystem.h"
#include "persistence/SaveSet.h"

namespace coinrig::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using persistence::FileSet;

// Every file under `dir`, by path relative to it, with its bytes (the log aside).
std::map<std::string, std::vector<std::uint8_t>> everything(const fs::path& dir) {
  std::map<std::string, std::vector<std::uint8_t>> out;
  // The directory must exist: this iterator throws on a missing one.
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().filename() == "coinrig.log") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // Keys are relative paths, so snapshots of two different directories can be compared directly.
    // Backups appear under their own subfolder.
    out[fs::relative(entry.path(), dir).string()] =
        std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return out;
}

// Reads just the files that belong to a save set, unlike everything(): backups and damaged files
// are not in the result.
FileSet setOf(const fs::path& dir) {
  platform::RealFileSystem files;
  return persistence::readSet(files, dir);
}

// What one save command gave: its status, the last line it printed, and how many lines there were.
// The line stays null if nothing was printed.
struct Command {
  int status;
  json line;
  int lines;
};

// Runs a save command in this process with its output captured. Each line has to be valid JSON, or
// parsing throws and the test fails.
template <class F>
Command command(F run) {
  std::ostringstream out;
  const int status = run(out);
  std::istringstream in(out.str());
  Command c{status, nullptr, 0};
  // Each line replaces the one before it: three lines of output leave lines at 3 and the third in
  // line.
  for (std::string text; std::getline(in, text); ++c.lines) c.line = json::parse(text);
  return c;
}

// Returns the raw result of std::system, so compare it with zero only; a failing command's exit
// code is not returned as it stands.
int shell(const std::string& line) { return std::system(line.c_str()); }

// A played rig: balance, purchases in three shops, a changed preference, statistics.
void play(ScriptHarness& harness, const char* day, double balance, const char* extra = "") {
  // The balance has to be on disk before the launch that loads it, or the purchases could not be
  // paid for.
  writeBalance(harness, balance);
  ScriptOptions options;
  options.syncFiles = false;
  // The extra text is pasted in as script lines, so it must end with a newline or it would run
  // into the advance after it.
  const auto r = harness.run(std::string("clock set ") + day +
                                 "\nlaunch main\nadvance 1\ntap menu_button\ntap cpu_0\ntap shop_psu\ntap psu_0\n"
                                 "tap mute_button\n" + extra + "advance 6\nquit\n",
                             options);
  ASSERT_EQ(r.status, 0) << r.lines.back();
}

// Gives each test a played rig and an archive exported from it. Tests import that archive into
// directories of their own and leave the source as the reference to compare with.
class SaveArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    // Most targets below are played a day later with a balance of 900, so their set differs from
    // this one and a swap can be seen.
    play(source_, "2026-03-01T10:00:00", 5000);
    archive_ = outside_.dir() / "rig.tar";
    const Command c = command([&](std::ostream& out) { return saveExport(archive_, source_.dir(), out); });
    ASSERT_EQ(c.status, 0) << c.line;
  }

  ScriptHarness source_;
  ScriptHarness outside_;  // where the archive goes: never into the data directory
  fs::path archive_;
};

TEST_F(SaveArchive, ExportThenImportIntoAnEmptyDirectoryGivesTheSameFiles) {
  ScriptHarness target;
  const FileSet exported = setOf(source_.dir());
  // Checks that the main files are there first, so the comparison at the end cannot pass on a set
  // that lacks them.
  for (const char* name : {"score.data", "cpuShop.data", "psuShop.data", "installed.data", "prefs.json", "stats.json"}) {
    EXPECT_EQ(exported.count(name), 1u) << name;
  }
  // The target folder does not exist yet; the import has to create it.
  const Command c = command([&](std::ostream& out) { return saveImport(archive_, target.dir() / "new", out); });
  ASSERT_EQ(c.status, 0) << c.line;
  EXPECT_EQ(c.lines, 1);
  // Copied into the type everything() returns, so the whole directory is compared. A manifest,
  // backup or leftover file in it would fail the test.
  const std::map<std::string, std::vector<std::uint8_t>> expected(exported.begin(), exported.end());
  EXPECT_EQ(everything(target.dir() / "new"), expected) << "byte for byte, and nothing else";
}

TEST_F(SaveArchive, CommonToolsReadTheArchive) {
  ScriptHarness out;
  // Unpacks with the system's tar, so the archive is read by code that shares nothing with the
  // writer.
  ASSERT_EQ(shell("tar -xf '" + archive_.string() + "' -C '" + out.dir().string() + "'"), 0);
  for (const auto& [name, bytes] : setOf(source_.dir())) {
    std::ifstream in(out.dir() / name, std::ios::binary);
    EXPECT_EQ(std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), bytes)
        << name;
  }
  // The manifest is no file of the save set, so the loop above does not cover it.
  EXPECT_TRUE(fs::exists(out.dir() / std::string(persistence::kManifestFile)));
}

// An archive changed with tar itself: `change` runs in the unpacked folder, which is packed
// again with the manifest first.
struct Fault {
  // Also gives the test case its name.
  const char* what;
  // Shell text joined to the other steps with &&, so it must succeed or the archive is not packed
  // again.
  const char* change;
  // A part of the expected error message, not the whole of it.
  const char* reason;
};

// The fixture's set-up runs again for each fault, so each one starts from an intact archive.
class ArchiveFault : public SaveArchive, public ::testing::WithParamInterface<Fault> {};

TEST_P(ArchiveFault, IsRefusedAndChangesNothing) {
  const Fault& fault = GetParam();
  ScriptHarness work;
  const std::string unpacked = (work.dir() / "x").string();
  const fs::path changed = work.dir() / "changed.tar";
  // Unpacks, applies the change and packs again, naming the manifest first and taking the rest
  // from ls. A new file is thus packed and a removed one drops out, while the manifest still
  // describes the old contents. File names must have no spaces, as the shell splits the list on
  // them.
  ASSERT_EQ(shell("mkdir -p '" + unpacked + "' && tar -xf '" + archive_.string() + "' -C '" + unpacked +
                  "' && cd '" + unpacked + "' && " + fault.change + " && tar --format=ustar -cf '" +
                  changed.string() + "' " + std::string(persistence::kManifestFile) +
                  " $(ls | grep -v " + std::string(persistence::kManifestFile) + ")"),
            0);
  ScriptHarness target;
  // The target has a set of its own, so a refused import has something it could have spoilt.
  play(target, "2026-03-02T10:00:00", 900);
  const auto before = everything(target.dir());
  const Command c = command([&](std::ostream& out) { return saveImport(changed, target.dir(), out); });
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(c.lines, 1);
  EXPECT_NE(c.line["error"].get<std::string>().find(fault.reason), std::string::npos) << c.line;
  EXPECT_EQ(everything(target.dir()), before) << "no file changed, no backup made";
}

// Each fault disagrees with the manifest in its own way. The damaged case overwrites the byte at
// offset 200 and notrunc keeps the bytes after it, so the contents change without the file being
// cut. Test names allow no spaces, so "cut short" becomes cutShort.
INSTANTIATE_TEST_SUITE_P(
    Faults, ArchiveFault,
    ::testing::Values(
        Fault{"damaged", "printf '\\377' | dd of=cpuShop.data bs=1 seek=200 conv=notrunc status=none",
              "cpuShop.data is damaged"},
        Fault{"missing", "rm psuShop.data", "psuShop.data is missing"},
        Fault{"extra", "echo hello > notes.txt", "'notes.txt'"},
        Fault{"cut short", "truncate -s 100 score.data", "score.data is damaged"}),
    [](const auto& param) { return std::string(param.param.what) == "cut short" ? std::string("cutShort")
                                                                                 : std::string(param.param.what); });

TEST_F(SaveArchive, AnArchiveWhoseManifestAgreesWithAnUndecodableFileIsRefused) {
  FileSet set = setOf(source_.dir());
  // Cut before the archive is written, so the manifest describes the short file correctly. Only
  // decoding the record can show that it is unusable.
  set["installed.data"].resize(40);
  const auto bytes = persistence::writeArchive(set, 0);
  const fs::path bad = outside_.dir() / "bad.tar";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the import opens it.
  std::ofstream(bad, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ScriptHarness target;
  const Command c = command([&](std::ostream& out) { return saveImport(bad, target.dir(), out); });
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.line["error"].get<std::string>().find("installed.data"), std::string::npos) << c.line;
  // The refusal leaves nothing at all in the target, not even a staging file.
  EXPECT_TRUE(everything(target.dir()).empty());
}

TEST_F(SaveArchive, AnImportKeepsTheOldSetAsABackup) {
  ScriptHarness target;
  play(target, "2026-03-02T10:00:00", 900);
  // Read before the import, which replaces these files.
  const FileSet old = setOf(target.dir());
  const Command c = command([&](std::ostream& out) { return saveImport(archive_, target.dir(), out); });
  ASSERT_EQ(c.status, 0) << c.line;
  EXPECT_EQ(setOf(target.dir()), setOf(source_.dir()));
  const auto backups = persistence::listBackups(target.dir());
  ASSERT_FALSE(backups.empty());
  // Backups are listed newest first, so the front one is what this import made.
  EXPECT_EQ(backups.front().reason, "import");
  EXPECT_EQ(setOf(backups.front().dir), old);
}

// A damaged file of the set the import replaces goes into its backup under a name no restore
// takes: it may be all the player has of that part.
TEST_F(SaveArchive, ADamagedFileTheImportReplacesIsKeptInItsBackup) {
  ScriptHarness target;
  play(target, "2026-03-02T10:00:00", 900);
  const std::string damaged = "not a shop record any more";
  // Opening for output empties the file first, so no byte of the old record remains.
  std::ofstream(target.dir() / "cpuShop.data", std::ios::binary) << damaged;
  const Command c = command([&](std::ostream& out) { return saveImport(archive_, target.dir(), out); });
  ASSERT_EQ(c.status, 0) << c.line;
  const auto backups = persistence::listBackups(target.dir());
  ASSERT_FALSE(backups.empty());
  ASSERT_EQ(backups.front().reason, "import");
  // The bytes must be kept exactly, under the old name with .corrupt added.
  std::ifstream kept(backups.front().dir / "cpuShop.data.corrupt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), damaged);
  // The damaged copy must not count as a file of the backed-up set, or restoring would bring it
  // back.
  EXPECT_FALSE(setOf(backups.front().dir).contains("cpuShop.data"));
  // The backup restores: the damaged copy is no file of the set.
  const Command restore = command([&](std::ostream& out) { return saveRestore("1", target.dir(), out); });
  // Backup number 1 is the front of the list, the one just checked.
  EXPECT_EQ(restore.status, 0) << restore.line;
}

// A kill at any moment of an import leaves, once the next command or launch has finished
// what was committed, the old set or the new one, whole.
TEST_F(SaveArchive, AKillDuringAnImportLeavesTheOldOrTheNewSetWhole) {
  ScriptHarness target;
  play(target, "2026-03-02T10:00:00", 900);
  const FileSet old = setOf(target.dir());
  const FileSet fresh = setOf(source_.dir());
  // If the two sets were equal, the rounds below could not tell an old result from a new one.
  ASSERT_NE(old, fresh);
  // How long a whole import takes here, start-up included: the kills fall anywhere in it.
  const auto importOnce = [&] {
    // Starts the real program in a child process, since a kill has to hit a whole process and must
    // not take the test down with it.
    const pid_t child = fork();
    if (child == 0) {
      execl(COINRIG_BINARY, COINRIG_BINARY, "save", "import", archive_.c_str(), target.dir().c_str(),
            static_cast<char*>(nullptr));
      // Reached only if the program could not be started. _exit skips the clean-up of the test
      // process this child is a copy of.
      _exit(127);
    }
    return child;
  };
  const auto began = std::chrono::steady_clock::now();
  int status = 0;
  // One import is left to finish, both to time it and to prove that it succeeds when nothing
  // interrupts it.
  waitpid(importOnce(), &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
  // The fixed seed repeats the same series of draws; where each kill lands still depends on the
  // machine's speed.
  std::mt19937 random(7);
  int sawOld = 0;
  int sawNew = 0;
  int interrupted = 0;  // kills that fell inside a change (staged or committed)
  for (int round = 0; round < 40; ++round) {
    // Even rounds start from the old set and odd ones from the new. In an odd round a whole set
    // counts as new whether or not the import got through, so sawOld grows in even rounds only.
    persistence::FileSet start = round % 2 == 0 ? old : fresh;
    {
      platform::RealFileSystem files;
      std::string error;
      ASSERT_TRUE(persistence::installSet(files, target.dir(), start, error)) << error;
    }
    const pid_t child = importOnce();
    // A failed fork returns -1, and kill with -1 would signal every process this user may signal.
    ASSERT_GE(child, 0);
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<std::int64_t>(0, whole.count())(random)));
    // A child that has already finished keeps its process number until waitpid collects it, so a
    // late kill does no harm.
    kill(child, SIGKILL);
    // The child must be gone before the directory is looked at.
    waitpid(child, &status, 0);
    // What a launch does first.
    platform::RealFileSystem files;
    platform::MemoryLog log;
    // Has to run before the set is read: a kill in the middle of a committed change can leave a
    // mix of files until this finishes it. It returns true when there was something to settle.
    if (persistence::finishInterruptedChange(files, log, target.dir())) ++interrupted;
    const FileSet now = setOf(target.dir());
    if (now == fresh) {
      ++sawNew;
    } else if (now == start) {
      ++sawOld;
    } else {
      ADD_FAILURE() << "round " << round << ": a mixed set of " << now.size() << " files";
    }
    // Once settled, neither the staged files nor the journal may remain, or a later start would
    // find a change to finish.
    EXPECT_FALSE(fs::exists(target.dir() / "import.new"));
    EXPECT_FALSE(fs::exists(target.dir() / "import.journal"));
  }
  // The counts are printed and not asserted, because they depend on timing.
  std::cout << "kept the old set " << sawOld << " times, the new one " << sawNew << " times; " << interrupted
            << " kills fell inside the change\n";
}

// The group journal a purchase killed half-way leaves (the balance of 777), as the save
// writer lays it out.
std::vector<std::uint8_t> purchaseJournal(const std::vector<std::uint8_t>& score) {
  // Holds one entry. For a score of n bytes the journal is 34 + n bytes long: 4 for the letters,
  // three numbers of 4 each, 10 for the name, n for the contents and 8 for the hash.
  std::vector<std::uint8_t> out = {'C', 'R', 'J', '1'};
  // Appends four bytes, lowest first: 10 becomes 0A 00 00 00.
  const auto u32 = [&](std::size_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  u32(1);
  // The length of "score.data"; it has to change if the name below does.
  u32(10);
  for (const char c : std::string("score.data")) out.push_back(static_cast<std::uint8_t>(c));
  u32(score.size());
  out.insert(out.end(), score.begin(), score.end());
  // A 64-bit FNV-1a hash over everything written so far, the leading letters included. It must be
  // computed before its own eight bytes are appended.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const std::uint8_t b : out) hash = (hash ^ b) * 0x100000001b3ull;
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(hash >> (8 * i)));
  return out;
}

// Kills at random instants of an import and of a restore, some of them right after a
// purchase that a kill cut short: once the next start has run, the directory holds the new
// set or the old one with that purchase in it, whole, and nothing is left to finish.
TEST_F(SaveArchive, AKillDuringAnImportOrARestoreAfterAPurchaseCutShortLeavesOneSetWhole) {
  ScriptHarness target;
  play(target, "2026-03-02T10:00:00", 900);
  const FileSet old = setOf(target.dir());
  const FileSet fresh = setOf(source_.dir());
  const auto purchase = persistence::encodeRecord(persistence::ScoreData{777, 777});
  // What the old set must look like once the interrupted purchase has been completed: the same
  // files with the new balance.
  FileSet oldBought = old;
  oldBought["score.data"] = purchase;
  // An empty script, kept outside the target so that it never mixes with the files under test.
  const fs::path start = outside_.dir() / "start.txt";
  std::ofstream(start) << "";
  // The arguments are taken by value, so the child has its own strings for argv to point into
  // until execv replaces the process.
  const auto spawn = [&](std::vector<std::string> args) {
    const pid_t child = fork();
    if (child == 0) {
      std::vector<char*> argv{const_cast<char*>(COINRIG_BINARY)};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      // Silences the child's output and errors; this happens after the fork, so the test's own
      // output is untouched.
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execv(COINRIG_BINARY, argv.data());
      _exit(127);
    }
    return child;
  };
  // Folds both endings into one number: a normal exit gives its status, and a death by SIGKILL (9)
  // gives 128 + 9 = 137.
  const auto wait = [](pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  };
  // The backup that holds the new set, made again when the kept ones have moved past it.
  const auto freshBackup = [&]() -> std::string {
    const auto backups = persistence::listBackups(target.dir());
    for (std::size_t i = 0; i < backups.size(); ++i) {
      // The command counts backups from 1, the vector from 0.
      if (setOf(backups[i].dir) == fresh) return std::to_string(i + 1);
    }
    platform::RealFileSystem files;
    std::string error;
    // No kept backup holds the new set any more, so it is installed and backed up again.
    // Overwriting the target is fine here, as the caller puts the old set back afterwards.
    EXPECT_TRUE(persistence::installSet(files, target.dir(), fresh, error)) << error;
    EXPECT_TRUE(persistence::keepBackup(files, target.dir(), platform::DateTime::fromCivil(2026, 3, 1), "daily", error));
    return "1";
  };
  const auto began = std::chrono::steady_clock::now();
  ASSERT_EQ(wait(spawn({"save", "import", archive_.string(), target.dir().string()})), 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
  std::mt19937 random(11);
  int sawOld = 0;
  int sawNew = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Four rounds cover the four pairings: import then restore after a purchase cut short, then
    // import and restore without one. Forty rounds run each pairing ten times.
    const bool restore = round % 2 == 1;
    const bool cutShort = round % 4 < 2;
    // Looked up before the old set is installed, because the lookup may itself replace the
    // target's files.
    const std::string number = restore ? freshBackup() : "";
    {
      platform::RealFileSystem files;
      std::string error;
      ASSERT_TRUE(persistence::installSet(files, target.dir(), old, error)) << error;
      if (cutShort) {
        // Only the journal holds the balance of 777; score.data still has the old one. It is
        // written after the set is in place, so it stands as the last thing that happened before
        // the command starts.
        ASSERT_TRUE(files.writeAtomic(target.dir() / "saves.journal", purchaseJournal(purchase), error));
      }
    }
    const pid_t child = restore ? spawn({"save", "restore", number, target.dir().string()})
                                : spawn({"save", "import", archive_.string(), target.dir().string()});
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<std::int64_t>(0, whole.count())(random)));
    kill(child, SIGKILL);
    // The result is ignored: the child may have been killed or may have finished first, and either
    // is a valid round.
    wait(child);
    // The next start, with nothing to play.
    ASSERT_EQ(wait(spawn({"script", "--data-dir", target.dir().string(), start.string()})), 0);
    const FileSet now = setOf(target.dir());
    if (now == fresh) {
      // The new set replaces the balance as well, so the purchase is rightly absent from it.
      ++sawNew;
    } else if (now == (cutShort ? oldBought : old)) {
      ++sawOld;
    } else {
      // The old set without the purchase is whole but still wrong, so it gets a message of its
      // own.
      ADD_FAILURE() << (now == old ? "the purchase cut short was lost" : "a mixed set");
    }
    for (const char* left : {"saves.journal", "import.journal", "import.new"}) EXPECT_FALSE(fs::exists(target.dir() / left)) << left;
  }
  std::cout << "kept the old set " << sawOld << " times, the new one " << sawNew << " times\n";
}

// A week and a half of daily play, the clock moved back and forth: at most seven backups, one
// per day played, each restorable.
TEST(SaveBackups, DailyPlayKeepsAtMostSevenAndEachRestores) {
  ScriptHarness harness;
  writeBalance(harness, 100000);
  ScriptOptions options;
  options.syncFiles = false;
  // Twelve launches on ten dates: the 1st is played twice, and the 2nd comes round again after the
  // 3rd.
  const std::vector<std::string> days = {"2026-03-01T09:00:00", "2026-03-01T22:00:00", "2026-03-02T08:00:00",
                                         "2026-03-03T08:00:00", "2026-03-02T23:30:00", "2026-03-04T08:00:00",
                                         "2026-03-05T08:00:00", "2026-03-06T08:00:00", "2026-03-07T08:00:00",
                                         "2026-03-08T08:00:00", "2026-03-09T08:00:00", "2026-03-10T08:00:00"};
  int row = 0;
  for (const std::string& day : days) {
    // The row cycles through cpu_0 to cpu_4, so each launch taps a different row from the one
    // before it.
    const auto r = harness.run("clock set " + day + "\nlaunch main\nadvance 2\ntap menu_button\ntap cpu_" +
                                   std::to_string(row++ % 5) + "\nadvance 2\nquit\n",
                               options);
    ASSERT_EQ(r.status, 0) << r.lines.back();
  }
  // Ten days after the first each began with a backup, except the day the clock went back
  // to (it had one); the first day had nothing to keep.
  const Command list = command([&](std::ostream& out) { return saveBackups(harness.dir(), out); });
  ASSERT_EQ(list.status, 0);
  // The command prints one line for each backup.
  EXPECT_EQ(list.lines, 7);
  const auto backups = persistence::listBackups(harness.dir());
  ASSERT_EQ(backups.size(), 7u);
  EXPECT_EQ(backups.front().made.substr(0, 10), "2026-03-10");
  // The 4th to the 10th make exactly seven dates; backups of earlier days have been dropped.
  EXPECT_EQ(backups.back().made.substr(0, 10), "2026-03-04");
  for (const auto& backup : backups) EXPECT_EQ(backup.reason, "daily");

  const FileSet current = setOf(harness.dir());
  // Newest first, index 2 is the backup of the 8th and the one the command calls 3. It is read now
  // because the restore adds a backup and shifts the numbers.
  const FileSet third = setOf(backups[2].dir);
  // If the two were the same, the restore could do nothing and still pass.
  ASSERT_NE(third, current);
  const Command restore = command([&](std::ostream& out) { return saveRestore("3", harness.dir(), out); });
  ASSERT_EQ(restore.status, 0) << restore.line;
  EXPECT_EQ(setOf(harness.dir()), third);
  const auto after = persistence::listBackups(harness.dir());
  // The restore's own backup would make eight, so an older one has gone to keep the limit of
  // seven.
  ASSERT_EQ(after.size(), 7u);
  EXPECT_EQ(after.front().reason, "restore");
  EXPECT_EQ(setOf(after.front().dir), current) << "the set that was replaced is kept";

  // The game starts on the restored set.
  const auto r = harness.run("launch main\nadvance 1\ninspect CPUShop\n", options);
  ASSERT_EQ(r.status, 0);
  // Seven backups are kept, so 8 is one past the last; the next line tries a number that is no
  // number.
  EXPECT_EQ(command([&](std::ostream& out) { return saveRestore("8", harness.dir(), out); }).status, 1);
  EXPECT_EQ(command([&](std::ostream& out) { return saveRestore("x", harness.dir(), out); }).status, 1);
}

TEST(SaveCommands, EachRefusalIsOneLineAndAFailureStatus) {
  ScriptHarness empty;
  // Never created, so it stands for a directory that does not exist.
  const fs::path none = empty.dir() / "none";
  // All five commands run, in this order, before the first check. Both exports are refused, so
  // a.tar does not exist when the import looks for it, and the last command finds no backup to
  // restore.
  for (const Command& c : {command([&](std::ostream& out) { return saveExport(empty.dir() / "a.tar", empty.dir(), out); }),
                           command([&](std::ostream& out) { return saveExport(empty.dir() / "a.tar", none, out); }),
                           command([&](std::ostream& out) { return saveImport(empty.dir() / "a.tar", empty.dir(), out); }),
                           command([&](std::ostream& out) { return saveBackups(none, out); }),
                           command([&](std::ostream& out) { return saveRestore("1", empty.dir(), out); })}) {
    EXPECT_EQ(c.status, 1);
    EXPECT_EQ(c.lines, 1);
    EXPECT_TRUE(c.line.contains("error")) << c.line;
  }
  // Through the real command line too.
  EXPECT_NE(shell(std::string(COINRIG_BINARY) + " save restore 1 '" + empty.dir().string() + "' > /dev/null"), 0);
}

}  // namespace
}  // namespace coinrig::app
