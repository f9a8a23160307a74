/*
 * Exercises file access on a real temporary directory, then repeats writes through a wrapper that
 * fails on request. The central rule is that writeAtomic puts the new contents in a temporary file
 * beside the target and renames it into place, so the target holds either the old bytes or the new
 * ones, whole. Most failure tests therefore check the returned flag, the error text, the target's
 * bytes and what is left at atomicTempPath. The last group checks how the data directory is chosen
 * and how injected faults are counted.
 */
#include "coinrig/platform/FileSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "TestSupport.h"
#include "coinrig/platform/FaultyFileSystem.h"
#include "coinrig/platform/Random.h"

namespace coinrig::platform {
namespace {

using test::bytesOf;
using test::readText;
using test::TempDir;
using test::textOf;
using test::writeText;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Every test here runs twice; the parameter is passed to RealFileSystem to turn syncing on or off,
// and the visible results must be the same.
class RealFileSystemTest : public ::testing::TestWithParam<bool> {
 protected:
  RealFileSystem files{GetParam()};
  TempDir dir;
  std::string error;
};

INSTANTIATE_TEST_SUITE_P(SyncOnAndOff, RealFileSystemTest, ::testing::Bool(),
                         [](const auto& instance) { return instance.param ? "Sync" : "NoSync"; });

TEST_P(RealFileSystemTest, WriteAtomicCreatesThenReplacesTheFileWhole) {
  const fs::path target = dir / "score.data";
  // The explicit length is needed: built from the literal alone, the string would end at the zero
  // byte, after 5 of its 22 bytes.
  std::string first("first\0with a zero byte", 22);
  ASSERT_TRUE(files.writeAtomic(target, bytesOf(first), error)) << error;
  EXPECT_EQ(readText(target), first);

  ASSERT_TRUE(files.writeAtomic(target, bytesOf("second, longer than before"), error)) << error;
  EXPECT_EQ(readText(target), "second, longer than before");
  // 3 bytes over 26. Writing in place without cutting the file would leave the old tail behind.
  ASSERT_TRUE(files.writeAtomic(target, bytesOf("3rd"), error)) << error;
  EXPECT_EQ(readText(target), "3rd");
  EXPECT_FALSE(fs::exists(atomicTempPath(target)));
}

TEST_P(RealFileSystemTest, WriteAtomicAndRemoveTakeAPathOfAnyLengthOrABareName) {
  // Past the length the temporary name is built in without the heap, then a name in the
  // current directory, whose directory is ".".
  fs::path deep = dir.path();
  while (deep.native().size() < 1100) deep /= std::string(200, 'd');
  // Each added part is 200 bytes, within the usual 255-byte limit for one name, so it is the total
  // length that is put to the test.
  ASSERT_TRUE(files.createDirectories(deep, error)) << error;
  const fs::path bare = "bare-name.data";
  const fs::path before = fs::current_path();
  // The bare name is resolved against the current directory, so the test moves into its own
  // directory to keep the file there and moves back at the end. The current directory is shared by
  // the whole process.
  fs::current_path(dir.path());
  for (const fs::path& target : {deep / "score.data", bare}) {
    ASSERT_TRUE(files.writeAtomic(target, bytesOf("whole"), error)) << target << ": " << error;
    // The second write to the same path covers replacing a file, where the first one created it.
    ASSERT_TRUE(files.writeAtomic(target, bytesOf("again"), error)) << target << ": " << error;
    EXPECT_EQ(readText(target), "again");
    EXPECT_FALSE(fs::exists(atomicTempPath(target)));
    ASSERT_TRUE(files.remove(target, error)) << target << ": " << error;
    EXPECT_FALSE(fs::exists(target));
  }
  fs::current_path(before);
}

TEST_P(RealFileSystemTest, WriteAtomicHandlesEmptyAndLargeContents) {
  const fs::path target = dir / "big.data";
  // Empty contents are a valid file of size 0, not an error.
  ASSERT_TRUE(files.writeAtomic(target, {}, error)) << error;
  EXPECT_EQ(fs::file_size(target), 0U);

  SeededRandom random(7);
  // 3145745 bytes, large enough to need more than one step in a chunked copy and not a multiple of
  // a usual block size. The fixed seed gives the same bytes on each run.
  std::vector<std::uint8_t> big(3 * 1024 * 1024 + 17);
  for (auto& byte : big) byte = static_cast<std::uint8_t>(random.range(0, 256));
  ASSERT_TRUE(files.writeAtomic(target, big, error)) << error;
  const auto back = files.readAll(target, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, big);
}

TEST_P(RealFileSystemTest, WriteAtomicOverwritesATempFileLeftByACrash) {
  const fs::path target = dir / "prefs.json";
  writeText(target, "old");
  // Longer than the new contents, so a temporary file that was reused without being emptied would
  // carry junk into the target.
  writeText(atomicTempPath(target), "half-written junk from an earlier crash, long");
  ASSERT_TRUE(files.writeAtomic(target, bytesOf("new"), error)) << error;
  EXPECT_EQ(readText(target), "new");
  EXPECT_FALSE(fs::exists(atomicTempPath(target)));
}

TEST_P(RealFileSystemTest, WriteAtomicIntoAMissingDirectoryFailsClearly) {
  const fs::path target = dir / "no" / "such" / "dir" / "score.data";
  EXPECT_FALSE(files.writeAtomic(target, bytesOf("x"), error));
  // Creating the temporary file is the first step that fails, so the error names that path and not
  // the target. The missing directories are not created along the way.
  EXPECT_THAT(error, HasSubstr(atomicTempPath(target).string()));
  EXPECT_THAT(error, HasSubstr(std::strerror(ENOENT)));
  EXPECT_FALSE(fs::exists(dir / "no"));
}

TEST_P(RealFileSystemTest, FailedRenameRemovesTheTempFileAndKeepsTheTarget) {
  // A directory in the target's place: the temp file is written, the rename refused.
  const fs::path target = dir / "score.data";
  fs::create_directory(target);
  // Shows that the directory's contents survive. The rename is refused because a file can't
  // replace a directory.
  writeText(target / "inside", "kept");
  EXPECT_FALSE(files.writeAtomic(target, bytesOf("new"), error));
  EXPECT_THAT(error, HasSubstr("rename"));
  EXPECT_THAT(error, HasSubstr(target.string()));
  EXPECT_FALSE(fs::exists(atomicTempPath(target)));
  EXPECT_EQ(readText(target / "inside"), "kept");
}

TEST_P(RealFileSystemTest, TempPathThatCannotBeCreatedIsLeftAlone) {
  const fs::path target = dir / "score.data";
  writeText(target, "old");
  // Opening a directory for writing fails with EISDIR. The cleanup may remove just what this write
  // created, so the directory must still be there afterwards.
  fs::create_directory(atomicTempPath(target));
  EXPECT_FALSE(files.writeAtomic(target, bytesOf("new"), error));
  EXPECT_THAT(error, HasSubstr(std::strerror(EISDIR)));
  EXPECT_TRUE(fs::is_directory(atomicTempPath(target)));
  EXPECT_EQ(readText(target), "old");
}

// Lowers the file-size limit for one test, as a nearly full disk would: a write that
// crosses it is cut short, and the next one fails with EFBIG.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    // By default SIGXFSZ ends the process. Ignoring it before the limit is lowered lets write
    // return EFBIG instead.
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = old_;
    // Just the soft limit changes. The hard limit stays, which is what lets an unprivileged
    // process raise the soft one again in the destructor.
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    // The limit goes back up before the old signal handler returns, so no write can meet the low
    // limit with the default action in force.
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  sighandler_t oldHandler_;
};

TEST_P(RealFileSystemTest, AWriteThatFailsHalfwayKeepsTheOldFileAndCleansUp) {
  const fs::path target = dir / "score.data";
  writeText(target, "old");
  // Starts as true so that the check below depends on the call having returned false.
  bool written = true;
  {
    // Of the 5000 bytes, 1000 fit and the next write fails. The block ends the limit before the
    // checks, so the test program's own output isn't cut short by it.
    const FileSizeLimit limit(1000);
    written = files.writeAtomic(target, std::vector<std::uint8_t>(5000, 'x'), error);
  }
  EXPECT_FALSE(written);
  EXPECT_THAT(error, HasSubstr("cannot write " + atomicTempPath(target).string()));
  EXPECT_THAT(error, HasSubstr(std::strerror(EFBIG)));
  EXPECT_EQ(readText(target), "old");
  EXPECT_FALSE(fs::exists(atomicTempPath(target)));
}

TEST_P(RealFileSystemTest, ReadAllReportsWhatWentWrong) {
  EXPECT_FALSE(files.readAll(dir / "missing.data", error));
  EXPECT_THAT(error, HasSubstr("missing.data"));
  EXPECT_THAT(error, HasSubstr(std::strerror(ENOENT)));

  // Linux lets a directory be opened for reading and reports EISDIR on the read itself, so errors
  // after a successful open have to be passed on as well.
  EXPECT_FALSE(files.readAll(dir.path(), error));
  EXPECT_THAT(error, HasSubstr(std::strerror(EISDIR)));

  // Three bytes with a zero in the middle; the contents must not be treated as a C string.
  writeText(dir / "a.data", std::string("a\0b", 3));
  const auto bytes = files.readAll(dir / "a.data", error);
  ASSERT_TRUE(bytes) << error;
  EXPECT_EQ(textOf(*bytes), std::string("a\0b", 3));
}

TEST_P(RealFileSystemTest, ExistsAndRename) {
  writeText(dir / "a", "A");
  EXPECT_TRUE(files.exists(dir / "a"));
  EXPECT_FALSE(files.exists(dir / "b"));
  ASSERT_TRUE(files.rename(dir / "a", dir / "b", error)) << error;
  EXPECT_FALSE(files.exists(dir / "a"));
  EXPECT_EQ(readText(dir / "b"), "A");

  // "a" has just been moved away, so the source is missing and the error has to name it.
  EXPECT_FALSE(files.rename(dir / "a", dir / "c", error));
  EXPECT_THAT(error, HasSubstr((dir / "a").string()));
}

TEST_P(RealFileSystemTest, CreateDirectories) {
  ASSERT_TRUE(files.createDirectories(dir / "x" / "y" / "z", error)) << error;
  EXPECT_TRUE(fs::is_directory(dir / "x" / "y" / "z"));
  // Asking for directories that already exist succeeds, so callers needn't check first.
  EXPECT_TRUE(files.createDirectories(dir / "x" / "y", error)) << "existing is fine: " << error;

  writeText(dir / "file", "");
  // A plain file in the way is an error, both as the last part of the path and, further down, as a
  // parent.
  EXPECT_FALSE(files.createDirectories(dir / "file", error));
  EXPECT_THAT(error, HasSubstr((dir / "file").string()));
  EXPECT_FALSE(files.createDirectories(dir / "file" / "below", error));
}

TEST_P(RealFileSystemTest, ListGivesRegularFilesSortedWithSizes) {
  writeText(dir / "score.data", "12345");
  writeText(dir / "caseFans.data", "");
  writeText(dir / "Zed", "zz");
  fs::create_directory(dir / "subdir");
  writeText(dir / "subdir" / "hidden.data", "not listed");
  // A link to nothing is not a regular file. It has to be skipped without failing the listing, as
  // does the subdirectory, whose own file must not show up either.
  fs::create_symlink(dir / "nowhere", dir / "dangling");

  const auto entries = files.list(dir.path());
  ASSERT_EQ(entries.size(), 3U);
  // Names are ordered by byte value, so the capital Z (0x5A) comes before the lower-case c (0x63).
  EXPECT_EQ(entries[0].name, "Zed");
  EXPECT_EQ(entries[0].size, 2U);
  EXPECT_EQ(entries[1].name, "caseFans.data");
  EXPECT_EQ(entries[1].size, 0U);
  EXPECT_EQ(entries[2].name, "score.data");
  EXPECT_EQ(entries[2].size, 5U);

  // A missing directory and a path that is a file both give an empty list; list has no error
  // parameter to tell them from an empty directory.
  EXPECT_TRUE(files.list(dir / "missing").empty());
  EXPECT_TRUE(files.list(dir / "score.data").empty());
}

// Sets or clears an environment variable for one test and puts the old value back.
class EnvOverride {
 public:
  // A null value clears the variable. The name is kept as a pointer, so it must outlive this
  // object, which string literals do.
  EnvOverride(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      // The old value was copied above, so unsetting the variable here doesn't lose it.
      unsetenv(name);
    }
  }
  ~EnvOverride() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DefaultDataDirectory, PrefersAnAbsoluteXdgDataHome) {
  // Fixes the fallback for the whole test, whatever HOME the test runner has.
  const EnvOverride home("HOME", "/home/player");
  {
    const EnvOverride xdg("XDG_DATA_HOME", "/data/xdg");
    EXPECT_EQ(defaultDataDirectory(), fs::path("/data/xdg/coinrig"));
  }
  // An empty or relative value counts as not set, as the XDG base directory rules ask, and the
  // path under HOME is used.
  for (const char* ignored : {"", "relative/dir"}) {
    SCOPED_TRACE(ignored);
    const EnvOverride xdg("XDG_DATA_HOME", ignored);
    EXPECT_EQ(defaultDataDirectory(), fs::path("/home/player/.local/share/coinrig"));
  }
  const EnvOverride xdg("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(defaultDataDirectory(), fs::path("/home/player/.local/share/coinrig"));
}

struct FaultCase {
  WriteFault stage;
  const char* name;
  // Empty means that no temporary file is left at all, which is different from an empty file.
  std::optional<std::string> tempAfter;  // what the crash leaves beside the target
};

class FaultyFileSystemTest : public ::testing::TestWithParam<FaultCase> {
 protected:
  // Has to come before the wrapper that refers to it. Syncing is off, as these tests look at
  // contents and counts.
  RealFileSystem real{false};
  FaultyFileSystem files{real};
  TempDir dir;
  // Built from dir, so it must stay below it in the declaration order.
  fs::path target = dir / "score.data";
  std::string error;
};

// Each stage leaves a different trace for the same 12 bytes "new contents": nothing, the first
// half "new co", or the complete temporary file that was never renamed.
INSTANTIATE_TEST_SUITE_P(
    EveryStage, FaultyFileSystemTest,
    ::testing::Values(FaultCase{WriteFault::BeforeWrite, "BeforeWrite", std::nullopt},
                      FaultCase{WriteFault::PartialWrite, "PartialWrite", "new co"},
                      FaultCase{WriteFault::BeforeRename, "BeforeRename", "new contents"}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_P(FaultyFileSystemTest, FailedWriteKeepsTheOldBytes) {
  ASSERT_TRUE(files.writeAtomic(target, bytesOf("old"), error)) << error;
  // The count starts here, not at the first write ever made: 1 means the next write, although one
  // has already gone through.
  files.failWrite(1, GetParam().stage);
  EXPECT_FALSE(files.writeAtomic(target, bytesOf("new contents"), error));
  EXPECT_THAT(error, HasSubstr("injected fault"));
  EXPECT_EQ(readText(target), "old");
  if (GetParam().tempAfter) {
    EXPECT_EQ(readText(atomicTempPath(target)), *GetParam().tempAfter);
  } else {
    EXPECT_FALSE(fs::exists(atomicTempPath(target)));
  }

  // The fault was a one-off: the next write goes through and clears the leftovers.
  ASSERT_TRUE(files.writeAtomic(target, bytesOf("newest"), error)) << error;
  EXPECT_EQ(readText(target), "newest");
  EXPECT_FALSE(fs::exists(atomicTempPath(target)));
  // Old, failed and newest: the failed attempt counts as a call as well.
  EXPECT_EQ(files.writeCalls(), 3);
  EXPECT_EQ(files.failedWrites(), 1);
}

TEST_P(FaultyFileSystemTest, FailedFirstWriteLeavesNoTarget) {
  files.failWrite(1, GetParam().stage);
  EXPECT_FALSE(files.writeAtomic(target, bytesOf("new contents"), error));
  // Whatever temporary file the stage leaves, an interrupted first write must not make the target
  // appear.
  EXPECT_FALSE(fs::exists(target));
}

TEST_P(FaultyFileSystemTest, StrikesOnlyTheNthWrite) {
  // The two writes before the third and the one after it pass, so the fault is used up by the
  // write it strikes.
  files.failWrite(3, GetParam().stage);
  EXPECT_TRUE(files.writeAtomic(target, bytesOf("one"), error));
  EXPECT_TRUE(files.writeAtomic(target, bytesOf("two"), error));
  EXPECT_FALSE(files.writeAtomic(target, bytesOf("three"), error));
  EXPECT_TRUE(files.writeAtomic(target, bytesOf("four"), error));
  EXPECT_EQ(readText(target), "four");
  EXPECT_EQ(files.failedWrites(), 1);
}

TEST_P(FaultyFileSystemTest, FailEveryWriteLastsUntilCleared) {
  ASSERT_TRUE(files.writeAtomic(target, bytesOf("old"), error));
  files.failEveryWrite(GetParam().stage);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(files.writeAtomic(target, bytesOf("new"), error));
  EXPECT_EQ(readText(target), "old");
  files.clearFaults();
  EXPECT_TRUE(files.writeAtomic(target, bytesOf("new"), error));
  EXPECT_EQ(readText(target), "new");
  // Clearing the faults stops further failures but keeps the count of past ones.
  EXPECT_EQ(files.failedWrites(), 3);
}

TEST(FaultyFileSystem, PassesOtherCallsThrough) {
  RealFileSystem real;
  FaultyFileSystem files(real);
  TempDir dir;
  std::string error;
  // The fault is armed throughout, and creating directories, checking, renaming, reading and
  // listing still have to reach the real file system.
  files.failEveryWrite(WriteFault::BeforeWrite);
  ASSERT_TRUE(files.createDirectories(dir / "sub", error)) << error;
  writeText(dir / "sub" / "a", "A");
  EXPECT_TRUE(files.exists(dir / "sub" / "a"));
  ASSERT_TRUE(files.rename(dir / "sub" / "a", dir / "sub" / "b", error)) << error;
  const auto bytes = files.readAll(dir / "sub" / "b", error);
  ASSERT_TRUE(bytes) << error;
  EXPECT_EQ(textOf(*bytes), "A");
  ASSERT_EQ(files.list(dir / "sub").size(), 1U);
  EXPECT_EQ(files.list(dir / "sub")[0].name, "b");
}

}  // namespace
}  // namespace coinrig::platform
