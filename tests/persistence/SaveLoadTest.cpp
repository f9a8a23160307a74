// The save layer through real files in a temporary directory: round trips, the first launch,
// damaged files, failed saves, and saves cut short by a failing disk or a killed process.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../platform/TestSupport.h"
#include "TestBytes.h"
#include "coinrig/platform/FaultyFileSystem.h"
#include "coinrig/platform/FileSystem.h"
#include "coinrig/platform/Log.h"
#include "economy/Score.h"
#include "nrbf/Nrbf.h"
#include "persistence/SaveLoad.h"
#include "nrbf/SnapshotRecords.h"

namespace coinrig::persistence {
namespace {

namespace fs = std::filesystem;
using platform::LogLevel;
using platform::WriteFault;

std::vector<std::uint8_t> fileBytes(const fs::path& path) {
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(test::readFile(path, bytes));
  return bytes;
}

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  platform::test::writeText(path, std::string(bytes.begin(), bytes.end()));
}

std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

BoolArray boolPattern(std::size_t length, std::size_t every) {
  BoolArray values(length);
  for (std::size_t i = 0; i < length; i += every) values[i] = true;
  return values;
}

Int32Array intPattern(std::size_t length, std::int32_t seed) {
  Int32Array values(length);
  for (std::size_t i = 0; i < length; ++i) values[i] = seed * static_cast<std::int32_t>(i) - 7;
  return values;
}

CPUShopData cpuShop(std::int32_t seed) {
  return {boolPattern(50, 3), intPattern(50, seed)};
}

class SaveLoadTest : public ::testing::Test {
 protected:
  platform::test::TempDir dir;
  platform::RealFileSystem files;
  platform::MemoryLog log;
  std::string dataPath = dir.path().string();
  SaveLoad saves{files, log, dataPath};

  std::string pathOf(std::string_view fileName) const { return dataPath + std::string(fileName); }

  // Saves, loads back through a fresh save layer (nothing cached) and compares member by member.
  template <class R>
  void expectRoundTrip(const R& record, std::size_t expectedSize) {
    SCOPED_TRACE(std::string(R::kClassName));
    ASSERT_TRUE(saves.save(record));
    const std::string path = pathOf(R::kFileName);
    EXPECT_EQ(fileBytes(path).size(), expectedSize);
    EXPECT_EQ(fileBytes(path), encodeRecord(record));

    SaveLoad fresh{files, log, dataPath};
    const std::optional<R> loaded = fresh.load<R>();
    ASSERT_TRUE(loaded.has_value());
    auto compare = [&](std::string_view name, auto pointer) {
      EXPECT_EQ((*loaded).*pointer, record.*pointer) << "member " << name;
    };
    R::members(compare);
    EXPECT_TRUE(log.lines.empty());
  }
};

TEST_F(SaveLoadTest, TheScoreOfTheLedgerComesBackAsSaved) {
  game::Score score;
  score.addOffline(1234.5);
  saves.SaveScore(score);

  const std::optional<ScoreData> loaded = SaveLoad(files, log, dataPath).LoadScore();
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->getScore(), 1234.5);
  EXPECT_EQ(loaded->getHighscore(), 0.0);
  EXPECT_EQ(*loaded, score.snapshot());
  EXPECT_EQ(fileBytes(saves.scorePath()).size(), 153u);
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(SaveLoadTest, ABalanceThatIsNotAFiniteNumberIsReadAsNothingWithALogLine) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    ScoreData saved;
    ScoreData loaded;
    std::size_t logLines;
  };
  for (const Case& c : {Case{{nan, 2000.0}, {0.0, 2000.0}, 1}, Case{{5.0, inf}, {5.0, 0.0}, 1},
                        Case{{-inf, nan}, {0.0, 0.0}, 2}, Case{{-3.0, 7.0}, {-3.0, 7.0}, 0}}) {
    log.lines.clear();
    saves.save(c.saved);
    EXPECT_EQ(saves.LoadScore(), c.loaded);
    ASSERT_EQ(log.lines.size(), c.logLines);
    if (c.logLines > 0) {
      EXPECT_NE(log.lines[0].find("holds a "), std::string::npos) << log.lines[0];
      EXPECT_NE(log.lines[0].find("that is not a finite number; read as 0"), std::string::npos) << log.lines[0];
    }
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"score.data"}) << "nothing is set aside";
  }
}

TEST_F(SaveLoadTest, EveryKindOfRecordComesBackMemberByMember) {
  expectRoundTrip(ScoreData{1234.5, 2000.0}, 153);
  expectRoundTrip(cpuShop(3), 416);
  expectRoundTrip(CoolingShopData{boolPattern(50, 7)}, 197);
  expectRoundTrip(GPUShopData{boolPattern(50, 2), boolPattern(50, 5), intPattern(50, 11),
                              intPattern(50, -4)},
                  715);
  // Older power-supply files hold 16 entries.
  expectRoundTrip(PSUShopData{boolPattern(16, 4)}, 159);
  expectRoundTrip(RAMShopTwoData{boolPattern(50, 9), intPattern(50, 1000)}, 419);
  // A null array is one ObjectNull byte instead of a reference, and has no array record.
  expectRoundTrip(RAMShopThreeData{intPattern(50, 2), std::nullopt}, 421 - 4 - 60);
  expectRoundTrip(CaseFanData{true, false, true, 10, 0, -1}, 218);
  expectRoundTrip(InstalledData{50, 1, std::numeric_limits<std::int32_t>::max(),
                                std::numeric_limits<std::int32_t>::min(), 17},
                  220);
}

TEST_F(SaveLoadTest, ASaveReplacesTheWholeFileAndLeavesNothingBeside) {
  ASSERT_TRUE(saves.save(cpuShop(1)));
  ASSERT_TRUE(saves.save(CPUShopData{BoolArray(50), std::nullopt}));
  EXPECT_EQ(saves.load<CPUShopData>(), (CPUShopData{BoolArray(50), std::nullopt}));
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"cpuShop.data"});
}

// Each write puts a new file in place (written beside it, then renamed over it), so the
// file's inode tells whether a save wrote.
ino_t inodeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_ino;
}

TEST_F(SaveLoadTest, ARecordTheFileAlreadyHoldsIsNotWrittenAgain) {
  const std::string path = pathOf(CPUShopData::kFileName);
  ASSERT_TRUE(saves.save(cpuShop(1)));
  const ino_t first = inodeOf(path);
  ASSERT_TRUE(saves.save(cpuShop(1)));
  EXPECT_EQ(inodeOf(path), first);
  ASSERT_TRUE(saves.save(cpuShop(2)));
  EXPECT_NE(inodeOf(path), first);
  EXPECT_EQ(fileBytes(path), encodeRecord(cpuShop(2)));

  // What a load found counts as known too.
  SaveLoad fresh{files, log, dataPath};
  ASSERT_EQ(fresh.load<CPUShopData>(), cpuShop(2));
  const ino_t loaded = inodeOf(path);
  ASSERT_TRUE(fresh.save(cpuShop(2)));
  EXPECT_EQ(inodeOf(path), loaded);

  // A file gone since is written again, once a load has found it missing.
  fs::remove(path);
  EXPECT_EQ(fresh.load<CPUShopData>(), std::nullopt);
  ASSERT_TRUE(fresh.save(cpuShop(2)));
  EXPECT_EQ(fileBytes(path), encodeRecord(cpuShop(2)));
}

TEST_F(SaveLoadTest, AFreshDataDirectoryLogsEveryMissingFileAndGivesNoRecords) {
  for (const SaveFileInfo& info : kSaveFiles) {
    withRecordType(info.kind, [&](auto type) {
      using R = typename decltype(type)::type;
      EXPECT_FALSE(saves.load<R>().has_value()) << info.fileName;
    });
  }
  ASSERT_EQ(log.lines.size(), kSaveFiles.size());
  for (std::size_t i = 0; i < kSaveFiles.size(); ++i) {
    EXPECT_EQ(log.lines[i], "Save file not found in " + pathOf(kSaveFiles[i].fileName));
    EXPECT_EQ(log.levels[i], LogLevel::Info);
  }
  EXPECT_TRUE(namesIn(dir.path()).empty());
}

TEST_F(SaveLoadTest, ADamagedFileIsLoggedKeptAsideAndTreatedAsMissing) {
  const std::vector<std::uint8_t> good = encodeRecord(ScoreData{1234.5, 2000.0});
  const std::string text = "not a save file at all";
  std::vector<std::uint8_t> cpuShopFile;
  ASSERT_TRUE(test::readFixture("CPUShopData_item3", cpuShopFile));
  const struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty, as a crash mid-rewrite leaves it", {}},
      {"cut short in the member values", {good.begin(), good.begin() + 140}},
      {"missing only the message end", {good.begin(), good.end() - 1}},
      {"garbage", {text.begin(), text.end()}},
      {"a member of the wrong type",
       encode(NrbfObject{"ScoreData", {{"score", std::int32_t{5}}, {"highscore", 2.0}}})},
      {"another record's file", cpuShopFile},
      {"a member renamed", encode(NrbfObject{"ScoreData", {{"scorf", 5.0}, {"highscore", 2.0}}})},
      {"a member a later build added",
       encode(NrbfObject{"ScoreData", {{"score", 5.0}, {"highscore", 2.0}, {"lifetime", 9.0}}})},
  };
  const std::string path = saves.scorePath();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    log.lines.clear();
    log.levels.clear();
    writeBytes(path, c.bytes);
    const std::string reason = decodeRecord<ScoreData>(c.bytes).error;
    ASSERT_FALSE(reason.empty());

    EXPECT_FALSE(saves.LoadScore().has_value());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.levels[0], LogLevel::Error);
    EXPECT_NE(log.lines[0].find(path), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find(reason), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find(path + ".corrupt"), std::string::npos) << log.lines[0];
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"score.data.corrupt"});
    EXPECT_EQ(fileBytes(path + ".corrupt"), c.bytes);

    // From now on the file is missing, and the next save starts it again.
    EXPECT_FALSE(saves.LoadScore().has_value());
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1], "Save file not found in " + path);
    ASSERT_TRUE(saves.save(ScoreData{1.0, 2.0}));
    EXPECT_EQ(saves.LoadScore(), (ScoreData{1.0, 2.0}));
  }
}

TEST_F(SaveLoadTest, EveryDamagedFileIsKeptAndNoneOverwritesAnEarlierOne) {
  std::vector<std::uint8_t> damaged[3];
  for (int i = 0; i < 3; ++i) {
    std::vector<std::uint8_t> bytes = encodeRecord(cpuShop(i));
    // A bit flipped in the class name ("CPUShopData" at offset 99) is damage.
    bytes[99] = static_cast<std::uint8_t>('a' + i);
    damaged[i] = bytes;
    writeBytes(pathOf("/cpuShop.data"), bytes);
    EXPECT_FALSE(saves.load<CPUShopData>().has_value());
  }
  const std::string path = pathOf("/cpuShop.data");
  EXPECT_EQ(fileBytes(path + ".corrupt"), damaged[0]);
  EXPECT_EQ(fileBytes(path + ".corrupt.1"), damaged[1]);
  EXPECT_EQ(fileBytes(path + ".corrupt.2"), damaged[2]);
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_NE(log.lines[1].find("kept as " + path + ".corrupt.1"), std::string::npos) << log.lines[1];
  EXPECT_NE(log.lines[1].find("class 'bPUShopData'"), std::string::npos) << log.lines[1];
}

// A file that exists but cannot be read (a directory in its place here) is moved aside
// before the next save could write over it: its bytes may be fine once the fault passes.
TEST_F(SaveLoadTest, AnUnreadableFileIsKeptAsideBeforeAnySaveWritesOverIt) {
  fs::create_directory(saves.scorePath());
  platform::test::writeText(fs::path(saves.scorePath()) / "inside", "kept");
  EXPECT_FALSE(saves.LoadScore().has_value());
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.levels[0], LogLevel::Error);
  EXPECT_NE(log.lines[0].find(saves.scorePath() + " cannot be read"), std::string::npos) << log.lines[0];
  EXPECT_NE(log.lines[0].find("kept as " + saves.scorePath() + ".unreadable"), std::string::npos) << log.lines[0];
  ASSERT_TRUE(saves.save(ScoreData{4.0, 4.0}));
  EXPECT_EQ(saves.LoadScore(), (ScoreData{4.0, 4.0}));
  EXPECT_EQ(platform::test::readText(fs::path(saves.scorePath() + ".unreadable") / "inside"), "kept");
}

// What is not a regular file is refused at once: a link to an endless device must not eat
// the memory, a named pipe must not hang the launch. Each is moved aside like an unreadable
// file, and the next save writes a regular file.
TEST_F(SaveLoadTest, WhatIsNotARegularFileIsRefusedAtOnceAndMovedAside) {
  const struct {
    const char* name;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"a named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
      {"a link to a named pipe",
       [](const fs::path& p) {
         ASSERT_EQ(::mkfifo((p.string() + ".pipe").c_str(), 0644), 0);
         fs::create_symlink(p.string() + ".pipe", p);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.lines.clear();
    fs::remove(saves.scorePath());
    c.make(saves.scorePath());
    EXPECT_FALSE(saves.LoadScore().has_value());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("not a regular file"), std::string::npos) << log.lines[0];
    ASSERT_TRUE(saves.save(ScoreData{5.0, 5.0}));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(saves.scorePath())));
    EXPECT_EQ(saves.LoadScore(), (ScoreData{5.0, 5.0}));
  }
}

TEST_F(SaveLoadTest, ASaveIntoAMissingDirectoryIsLoggedOnceAndTheNextOneSucceeds) {
  const std::string missing = (dir.path() / "not-yet").string();
  SaveLoad inMissing{files, log, missing};

  EXPECT_FALSE(inMissing.save(ScoreData{1.0, 1.0}));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.levels[0], LogLevel::Error);
  EXPECT_NE(log.lines[0].find(missing + "/score.data"), std::string::npos) << log.lines[0];

  // The ledger's own save goes on the same way.
  game::Score score;
  score.addOffline(5.0);
  inMissing.SaveScore(score);
  EXPECT_EQ(log.lines.size(), 2u);

  fs::create_directory(missing);
  ASSERT_TRUE(inMissing.save(ScoreData{2.0, 3.0}));
  EXPECT_EQ(inMissing.LoadScore(), (ScoreData{2.0, 3.0}));
  EXPECT_EQ(log.lines.size(), 2u);
}

// Runs `scenario` (which returns what went wrong, or nothing) without root's right to write
// through any mode bits: as is when not root, otherwise in a child that becomes "nobody".
std::string runWithoutRoot(const fs::path& owned, const std::function<std::string()>& scenario) {
  if (::geteuid() != 0) return scenario();
  constexpr uid_t kNobody = 65534;
  for (fs::path p = owned; !p.empty() && p != p.root_path(); p = p.parent_path()) {
    if (p == fs::temp_directory_path()) break;
    if (::chown(p.c_str(), kNobody, kNobody) != 0) return "cannot hand " + p.string() + " over";
  }
  int channel[2];
  if (::pipe(channel) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    ::close(channel[0]);
    std::string failure;
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      failure = "cannot drop root";
    } else {
      failure = scenario();
    }
    if (!failure.empty() && ::write(channel[1], failure.data(), failure.size()) < 0) _exit(2);
    _exit(failure.empty() ? 0 : 1);
  }
  ::close(channel[1]);
  std::string failure;
  char chunk[256];
  for (ssize_t n; (n = ::read(channel[0], chunk, sizeof chunk)) > 0;) failure.append(chunk, n);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (failure.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
    failure = "the child ended badly";
  }
  return failure;
}

TEST_F(SaveLoadTest, ASaveIntoAReadOnlyDirectoryKeepsTheOldFileAndTheNextOneSucceeds) {
  const fs::path readOnly = dir.path() / "read-only";
  fs::create_directory(readOnly);
  SaveLoad inReadOnly{files, log, readOnly.string()};
  ASSERT_TRUE(inReadOnly.save(ScoreData{1.0, 1.0}));
  const std::string scorePath = inReadOnly.scorePath();

  const std::string failure = runWithoutRoot(readOnly, [&]() -> std::string {
    if (::chmod(readOnly.c_str(), 0555) != 0) return "chmod 0555 failed";
    if (inReadOnly.save(ScoreData{2.0, 2.0})) return "the save into a read-only directory passed";
    if (log.lines.size() != 1 || log.levels[0] != LogLevel::Error) return "not one error line";
    if (log.lines[0].find(scorePath) == std::string::npos) return "no path in: " + log.lines[0];
    if (inReadOnly.LoadScore() != ScoreData{1.0, 1.0}) return "the old record is gone";

    if (::chmod(readOnly.c_str(), 0755) != 0) return "chmod 0755 failed";
    if (!inReadOnly.save(ScoreData{3.0, 3.0})) return "the save after chmod failed";
    if (inReadOnly.LoadScore() != ScoreData{3.0, 3.0}) return "the new record did not load";
    if (log.lines.size() != 1) return "more log lines: " + log.lines.back();
    return {};
  });
  EXPECT_EQ(failure, "");
}

// A file that cannot be read and cannot be moved aside (the directory is read-only) is
// never written over, even once the directory can be written again: that part of the game
// plays from memory until a load can read the file.
TEST_F(SaveLoadTest, AFileThatCanBeNeitherReadNorMovedIsNeverWrittenOver) {
  const fs::path locked = dir.path() / "locked";
  fs::create_directory(locked);
  SaveLoad inLocked{files, log, locked.string()};
  ASSERT_TRUE(inLocked.save(ScoreData{1e15, 1e15}));
  const std::vector<std::uint8_t> before = fileBytes(inLocked.scorePath());
  ASSERT_EQ(::chmod(inLocked.scorePath().c_str(), 0), 0);
  const std::string failure = runWithoutRoot(locked, [&]() -> std::string {
    if (::chmod(locked.c_str(), 0555) != 0) return "chmod 0555 failed";
    if (inLocked.LoadScore().has_value()) return "an unreadable file gave a record";
    if (log.lines.size() != 1 || log.lines[0].find("nor kept aside") == std::string::npos)
      return "not the one line: " + (log.lines.empty() ? std::string() : log.lines.back());
    if (::chmod(locked.c_str(), 0755) != 0) return "chmod 0755 failed";
    if (inLocked.save(ScoreData{1.0, 1.0})) return "the save wrote over the unreadable file";
    return {};
  });
  EXPECT_EQ(failure, "");
  EXPECT_EQ(fileBytes(inLocked.scorePath()), before);
  EXPECT_EQ(namesIn(locked), std::vector<std::string>{"score.data"});
}

// However many damaged copies are kept already, the next one gets a name of its own.
TEST_F(SaveLoadTest, KeptDamagedCopiesAreNeverOverwrittenWhateverTheirCount) {
  const std::string path = saves.scorePath();
  platform::test::writeText(path + ".corrupt", "copy 0");
  for (int n = 1; n <= 1000; ++n) platform::test::writeText(path + ".corrupt." + std::to_string(n), "copy " + std::to_string(n));
  platform::test::writeText(path, "damaged once more");
  EXPECT_FALSE(saves.LoadScore().has_value());
  EXPECT_EQ(platform::test::readText(path + ".corrupt.1001"), "damaged once more");
  EXPECT_EQ(platform::test::readText(path + ".corrupt"), "copy 0");
  for (int n = 1; n <= 1000; ++n) ASSERT_EQ(platform::test::readText(path + ".corrupt." + std::to_string(n)), "copy " + std::to_string(n));
}

// A write that fails at any stage leaves the file as it was: the old record loads, whole.
TEST_F(SaveLoadTest, AWriteThatFailsAtAnyStageLeavesTheOldRecord) {
  platform::FaultyFileSystem faulty{files};
  SaveLoad unreliable{faulty, log, dataPath};
  const WriteFault stages[] = {WriteFault::BeforeWrite, WriteFault::PartialWrite,
                               WriteFault::BeforeRename};
  ASSERT_TRUE(unreliable.save(ScoreData{0.0, 0.0}));
  ASSERT_TRUE(unreliable.save(cpuShop(0)));
  std::size_t failedSaves = 0;
  for (int i = 1; i <= 60; ++i) {
    const WriteFault stage = stages[i % 3];
    SCOPED_TRACE("save " + std::to_string(i) + ", fault at stage " + std::to_string(i % 3));
    const ScoreData oldScore{i - 1.0, 2.0 * (i - 1)}, newScore{1.0 * i, 2.0 * i};
    const CPUShopData oldShop = cpuShop(i - 1), newShop = cpuShop(i);

    faulty.failWrite(1, stage);
    EXPECT_FALSE(unreliable.save(newScore));
    faulty.failWrite(1, stage);
    EXPECT_FALSE(unreliable.save(newShop));
    failedSaves += 2;
    ASSERT_EQ(log.lines.size(), failedSaves);
    EXPECT_NE(log.lines.back().find("Save failed for " + pathOf("/cpuShop.data")),
              std::string::npos)
        << log.lines.back();
    EXPECT_EQ(unreliable.LoadScore(), oldScore);
    EXPECT_EQ(unreliable.load<CPUShopData>(), oldShop);

    EXPECT_TRUE(unreliable.save(newScore));
    EXPECT_TRUE(unreliable.save(newShop));
    EXPECT_EQ(unreliable.LoadScore(), newScore);
    EXPECT_EQ(unreliable.load<CPUShopData>(), newShop);
    ASSERT_EQ(log.lines.size(), failedSaves);  // no damage found, nothing missing
  }
  for (const std::string& name : namesIn(dir.path())) {
    EXPECT_EQ(name.find(".corrupt"), std::string::npos) << name;
  }
}

TEST_F(SaveLoadTest, ALongRunOfFailingWritesKeepsTheLastGoodRecordUntilOneSucceeds) {
  platform::FaultyFileSystem faulty{files};
  SaveLoad unreliable{faulty, log, dataPath};
  ASSERT_TRUE(unreliable.save(ScoreData{10.0, 20.0}));
  for (const WriteFault stage :
       {WriteFault::BeforeWrite, WriteFault::PartialWrite, WriteFault::BeforeRename}) {
    faulty.failEveryWrite(stage);
    for (int i = 0; i < 10; ++i) {
      unreliable.save(ScoreData{100.0 + i, 200.0 + i});
      ASSERT_EQ(unreliable.LoadScore(), (ScoreData{10.0, 20.0}));
    }
  }
  EXPECT_EQ(faulty.failedWrites(), 30);
  EXPECT_EQ(log.lines.size(), 30u);
  faulty.clearFaults();
  ASSERT_TRUE(unreliable.save(ScoreData{11.0, 21.0}));
  EXPECT_EQ(unreliable.LoadScore(), (ScoreData{11.0, 21.0}));
  EXPECT_EQ(log.lines.size(), 30u);
}

// The real file system under a real crash: a child saves the score file as fast as it can
// and is killed at a random moment; what is left must be a whole record, old or new, and
// never older than a save the child had finished.
TEST_F(SaveLoadTest, AProcessKilledWhileSavingLeavesAWholeRecord) {
  constexpr int kIterations = 50;
  std::mt19937 random(20240611);
  // The kills fall anywhere in the next few saves, however long the disk takes for one
  // (a sync under load takes far longer than on an idle machine). Each timed save differs:
  // bytes the file already holds are not written again.
  const auto began = std::chrono::steady_clock::now();
  constexpr int kTimed = 5;
  for (int i = 1; i <= kTimed; ++i) ASSERT_TRUE(saves.save(ScoreData{-1.0 * i, -2.0 * i}));
  const auto perSave =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began) / kTimed;
  RecordProperty("microsecondsPerSave", static_cast<int>(perSave.count()));
  std::uniform_int_distribution<std::int64_t> delayMicros(0, 3 * perSave.count());
  ASSERT_TRUE(saves.save(ScoreData{0.0, 0.0}));
  double lastScore = 0;

  for (int iteration = 0; iteration < kIterations; ++iteration) {
    SCOPED_TRACE("iteration " + std::to_string(iteration));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      platform::RealFileSystem childFiles;
      platform::MemoryLog childLog;
      SaveLoad childSaves{childFiles, childLog, dataPath};
      // Ready once one save has landed: a kill before any would show nothing.
      if (!childSaves.save(ScoreData{lastScore + 1, 2 * (lastScore + 1)})) _exit(3);
      if (::write(ready[1], "r", 1) != 1) _exit(2);
      for (double score = lastScore + 2;; score += 1) childSaves.save(ScoreData{score, 2 * score});
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    const std::vector<std::uint8_t> bytes = fileBytes(saves.scorePath());
    const DecodeResult<ScoreData> decoded = decodeRecord<ScoreData>(bytes);
    ASSERT_EQ(decoded.status, DecodeStatus::Record) << decoded.error;
    const ScoreData& left = *decoded.record;
    ASSERT_TRUE(left.score && left.highscore);
    EXPECT_EQ(*left.highscore, 2 * *left.score) << "members from two different saves";
    EXPECT_GT(*left.score, lastScore) << "a finished save was lost, or an older record came back";
    lastScore = *left.score;
  }
  // The game's own load agrees, and finds nothing damaged.
  EXPECT_EQ(saves.LoadScore(), (ScoreData{lastScore, 2 * lastScore}));
  EXPECT_TRUE(log.lines.empty());
  RecordProperty("savesSeen", static_cast<int>(lastScore));
}

}  // namespace
}  // namespace coinrig::persistence
