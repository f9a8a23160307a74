// The save writer on real files: what it queues lands whole and newest, a group lands
// together or not at all (and is finished at the next start), failed writes are retried until
// they succeed and logged once, and reads see what is queued. Every writer, the background
// one of the desktop, the immediate one and the deferred one of the browser, keeps the same
// promises.

#include "coinrig/platform/SaveWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "coinrig/platform/FaultyFileSystem.h"
#include "coinrig/platform/Log.h"

namespace coinrig::platform {
namespace {

using test::bytesOf;
using test::readText;
using test::TempDir;
using test::textOf;
using test::writeText;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

enum class Kind { Background, Immediate, Deferred };

class SaveWriterTest : public ::testing::TestWithParam<Kind> {
 protected:
  std::unique_ptr<SaveWriter> make(FileSystem& inner) {
    if (GetParam() == Kind::Background) {
      return std::make_unique<BackgroundSaveWriter>(inner, log, saveJournalPath(dir.path()));
    }
    if (GetParam() == Kind::Deferred) {
      return std::make_unique<DeferredSaveWriter>(inner, log, saveJournalPath(dir.path()));
    }
    return std::make_unique<ImmediateSaveWriter>(inner, log, saveJournalPath(dir.path()),
                                                 [this] { ++persisted; });
  }
  void save(SaveWriter& writer, const std::string& name, const std::string& text) {
    std::string error;
    ASSERT_TRUE(writer.writeAtomic(dir / name, bytesOf(text), error));
  }
  std::string read(SaveWriter& writer, const std::string& name) {
    std::string error;
    auto bytes = writer.readAll(dir / name, error);
    return bytes ? textOf(*bytes) : "(unreadable: " + error + ")";
  }

  TempDir dir;
  RealFileSystem disk{false};
  FaultyFileSystem faulty{disk};
  MemoryLog log;
  int persisted = 0;
};

INSTANTIATE_TEST_SUITE_P(EveryWriter, SaveWriterTest,
                         ::testing::Values(Kind::Background, Kind::Immediate, Kind::Deferred),
                         [](const auto& i) {
                           return i.param == Kind::Background ? "Background"
                                  : i.param == Kind::Immediate ? "Immediate"
                                                               : "Deferred";
                         });

TEST_P(SaveWriterTest, TheNewestBytesOfEachFileLandAndReadsSeeThemBefore) {
  auto writer = make(faulty);
  save(*writer, "score.data", "one");
  save(*writer, "score.data", "two");
  save(*writer, "prefs.json", "{}");
  // Before any write: the game reads what it saved, the disk has nothing yet.
  EXPECT_EQ(read(*writer, "score.data"), "two");
  EXPECT_TRUE(writer->exists(dir / "prefs.json"));
  EXPECT_FALSE(fs::exists(dir / "score.data"));

  save(*writer, "score.data", "three");
  writer->endGroup();
  ASSERT_TRUE(writer->flush());
  EXPECT_EQ(readText(dir / "score.data"), "three");
  EXPECT_EQ(readText(dir / "prefs.json"), "{}");
  EXPECT_EQ(writer->pendingFiles(), 0u);
  EXPECT_FALSE(fs::exists(saveJournalPath(dir.path()))) << "the group's journal stays behind";
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
  // The three saves of score.data before its write began are written once: the two files
  // and their group's journal.
  EXPECT_EQ(faulty.writeCalls(), 3);
  if (GetParam() == Kind::Immediate) {
    EXPECT_GE(persisted, 1);
  }
}

TEST_P(SaveWriterTest, AFailedWriteIsLoggedOnceAndRetriedUntilTheNewestLands) {
  auto writer = make(faulty);
  faulty.failEveryWrite(WriteFault::BeforeWrite);
  save(*writer, "score.data", "paid");
  writer->endGroup();
  EXPECT_FALSE(writer->flush());
  save(*writer, "score.data", "paid, then more");
  writer->endGroup();
  EXPECT_FALSE(writer->flush());
  EXPECT_FALSE(writer->flush());
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_THAT(log.lines[0], HasSubstr("Save failed for " + (dir / "score.data").string() + ": injected fault"));
  EXPECT_EQ(writer->pendingFiles(), 1u);
  EXPECT_EQ(read(*writer, "score.data"), "paid, then more");

  // The disk works again: the next try writes the newest bytes, without a new save.
  faulty.clearFaults();
  ASSERT_TRUE(writer->flush());
  EXPECT_EQ(readText(dir / "score.data"), "paid, then more");
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_THAT(log.lines[1], HasSubstr("Save written for " + (dir / "score.data").string() + " after failing earlier"));
}

TEST_P(SaveWriterTest, AGroupThatIsCutShortIsFinishedAtTheNextStart) {
  writeText(dir / "score.data", "balance before");
  writeText(dir / "cpuShop.data", "shop before");
  {
    auto writer = make(faulty);
    // The journal is written, then the first file, then the second fails, as a kill or a
    // full disk would leave it.
    faulty.failWrite(3, WriteFault::BeforeRename);
    save(*writer, "score.data", "balance after the purchase");
    save(*writer, "cpuShop.data", "shop with the part");
    EXPECT_FALSE(writer->flush());  // one round of writes
    EXPECT_TRUE(fs::exists(saveJournalPath(dir.path())));
    EXPECT_EQ(readText(dir / "cpuShop.data"), "shop before");
    faulty.failEveryWrite(WriteFault::BeforeWrite);  // nothing more lands in this process
  }
  // A new start rolls the journal forward before anything reads the files.
  auto writer = make(disk);
  EXPECT_EQ(readText(dir / "score.data"), "balance after the purchase");
  EXPECT_EQ(readText(dir / "cpuShop.data"), "shop with the part");
  EXPECT_FALSE(fs::exists(saveJournalPath(dir.path())));
  EXPECT_THAT(log.lines.back(), HasSubstr("Finished an interrupted save of 2 files"));
}

TEST_P(SaveWriterTest, AGroupWhoseJournalCannotBeWrittenWritesNoneOfItsFiles) {
  writeText(dir / "score.data", "balance before");
  writeText(dir / "cpuShop.data", "shop before");
  auto writer = make(faulty);
  faulty.failWrite(1, WriteFault::PartialWrite);  // the journal
  save(*writer, "score.data", "balance after");
  save(*writer, "cpuShop.data", "shop after");
  EXPECT_FALSE(writer->flush());
  EXPECT_EQ(readText(dir / "score.data"), "balance before");
  EXPECT_EQ(readText(dir / "cpuShop.data"), "shop before");
  ASSERT_TRUE(writer->flush());  // tried again, whole
  EXPECT_EQ(readText(dir / "score.data"), "balance after");
  EXPECT_EQ(readText(dir / "cpuShop.data"), "shop after");
}

TEST_P(SaveWriterTest, AnUnusableJournalIsKeptAsideAndNeverApplied) {
  writeText(dir / "score.data", "balance");
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"not a journal", "hello"},
      {"cut short", std::string("CRJ1\x01\x00\x00\x00\x0a\x00\x00\x00score.data", 22)},
      // A whole journal naming a file outside the directory (the hash is right).
      {"escaping name", [] {
         const std::string name = "../x";
         const std::string body = "owned";
         std::string text = "CRJ1";
         text += std::string("\x01\x00\x00\x00", 4);
         text += std::string(1, static_cast<char>(name.size())) + std::string(3, '\0') + name;
         text += std::string(1, static_cast<char>(body.size())) + std::string(3, '\0') + body;
         std::uint64_t hash = 0xcbf29ce484222325ull;
         for (const char c : text) hash = (hash ^ static_cast<std::uint8_t>(c)) * 0x100000001b3ull;
         for (int i = 0; i < 8; ++i) text += static_cast<char>(hash >> (8 * i));
         return text;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeText(saveJournalPath(dir.path()), c.bytes);
    log.lines.clear();
    auto writer = make(disk);
    EXPECT_EQ(readText(dir / "score.data"), "balance");
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "x"));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_THAT(log.lines[0], HasSubstr("is unusable"));
    EXPECT_FALSE(fs::exists(saveJournalPath(dir.path())));
  }
  // Each kept copy has a name of its own.
  EXPECT_TRUE(fs::exists(dir / "saves.journal.corrupt"));
  EXPECT_TRUE(fs::exists(dir / "saves.journal.corrupt.1"));
  EXPECT_TRUE(fs::exists(dir / "saves.journal.corrupt.2"));
}

// The frame's side of a slow disk: ending a group hands the bytes over and returns; the
// write happens behind it. (How long a frame takes is bench_frame's and bench_saves' to say.)
TEST(BackgroundSaveWriter, EndingAGroupDoesNotWaitForTheDisk) {
  TempDir dir;
  RealFileSystem disk(false);
  FaultyFileSystem slow(disk);
  MemoryLog log;
  BackgroundSaveWriter writer(slow, log, saveJournalPath(dir.path()));
  slow.slowWrites(std::chrono::milliseconds(1000));  // far longer than the loop below, even on a busy machine
  std::string error;
  writer.writeAtomic(dir / "score.data", bytesOf("1"), error);
  writer.endGroup();
  // Saves keep coming while the first write is under way; only the last is written next.
  for (int i = 2; i <= 50; ++i) {
    writer.writeAtomic(dir / "score.data", bytesOf(std::to_string(i)), error);
    writer.endGroup();
  }
  EXPECT_FALSE(fs::exists(dir / "score.data")) << "a group's end waited for its write";
  ASSERT_TRUE(writer.flush());
  EXPECT_EQ(readText(dir / "score.data"), "50");
  EXPECT_LE(slow.writeCalls(), 2);
}

// The page's writer: a frame that saved only marks its group due; the page's task after the
// frame writes it, the group whole, and a failure waits for the next group or a flush.
TEST(DeferredSaveWriter, AGroupIsWrittenByTheTaskAfterTheFrameNotByItsEnd) {
  TempDir dir;
  RealFileSystem disk(false);
  FaultyFileSystem faulty(disk);
  MemoryLog log;
  DeferredSaveWriter writer(faulty, log, saveJournalPath(dir.path()));
  std::string error;
  EXPECT_FALSE(writer.writePending()) << "nothing saved, nothing to write";
  writer.writeAtomic(dir / "score.data", bytesOf("paid"), error);
  writer.writeAtomic(dir / "cpuShop.data", bytesOf("owned"), error);
  EXPECT_FALSE(writer.writesPending()) << "the group has not ended";
  writer.endGroup();
  ASSERT_TRUE(writer.writesPending());
  EXPECT_FALSE(fs::exists(dir / "score.data")) << "the group's end wrote it";
  EXPECT_EQ(writer.pendingFiles(), 2u);

  EXPECT_TRUE(writer.writePending());
  EXPECT_FALSE(writer.writesPending());
  EXPECT_EQ(readText(dir / "score.data"), "paid");
  EXPECT_EQ(readText(dir / "cpuShop.data"), "owned");
  EXPECT_FALSE(fs::exists(saveJournalPath(dir.path())));
  EXPECT_EQ(writer.pendingFiles(), 0u);
  EXPECT_EQ(faulty.writeCalls(), 3) << "the two files and their journal";
  writer.endGroup();  // a frame that saved nothing
  EXPECT_FALSE(writer.writesPending());

  // A write that fails is logged at the next frame's end and stays due for the next save.
  faulty.failEveryWrite(WriteFault::BeforeWrite);
  writer.writeAtomic(dir / "score.data", bytesOf("paid twice"), error);
  writer.endGroup();
  EXPECT_TRUE(writer.writePending());
  writer.endGroup();
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_THAT(log.lines[0], HasSubstr("Save failed for " + (dir / "score.data").string()));
  EXPECT_EQ(writer.pendingFiles(), 1u);
  faulty.clearFaults();
  writer.writeAtomic(dir / "cpuShop.data", bytesOf("owned twice"), error);
  writer.endGroup();
  ASSERT_TRUE(writer.writePending());
  EXPECT_EQ(readText(dir / "score.data"), "paid twice");
  EXPECT_EQ(readText(dir / "cpuShop.data"), "owned twice");
  EXPECT_EQ(writer.pendingFiles(), 0u);
}

// A write that failed at a flush, before any group had started the writer's thread, is
// still tried again in the background, at least once a second, with no save or flush after.
TEST(BackgroundSaveWriter, AWriteThatFailedAtAFlushIsRetriedWithoutAnotherSave) {
  TempDir dir;
  RealFileSystem disk(false);
  FaultyFileSystem faulty(disk);
  MemoryLog log;
  BackgroundSaveWriter writer(faulty, log, saveJournalPath(dir.path()));
  faulty.failEveryWrite(WriteFault::BeforeWrite);
  std::string error;
  writer.writeAtomic(dir / "score.data", bytesOf("paid"), error);
  EXPECT_FALSE(writer.flush());
  faulty.clearFaults();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (writer.pendingFiles() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(writer.pendingFiles(), 0u);
  EXPECT_EQ(readText(dir / "score.data"), "paid");
}

}  // namespace
}  // namespace coinrig::platform
