// Files the .NET runtime reads although our writer never makes them (tests/fixtures/variants,
// each one reference file with a small change): they read as that runtime reads them, the
// load says so once, and the next save writes the usual bytes. Files that decode but are not
// the record are damage, kept aside like any other.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../platform/TestSupport.h"
#include "TestBytes.h"
#include "coinrig/platform/FileSystem.h"
#include "coinrig/platform/Log.h"
#include "nrbf/SaveInspect.h"
#include "persistence/SaveLoad.h"
#include "nrbf/SnapshotRecords.h"

namespace coinrig::persistence {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::vector<std::uint8_t> variant(const std::string& stem) {
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(test::readFile(fs::path(COINRIG_FIXTURES_DIR) / "variants" / (stem + ".data"), bytes));
  return bytes;
}

std::vector<std::uint8_t> reference(const std::string& stem) {
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(test::readFixture(stem, bytes));
  return bytes;
}

json referenceState(const std::string& stem) {
  std::ifstream in(test::savesDir() / (stem + ".json"));
  return json::parse(in, nullptr, /*allow_exceptions=*/false);
}

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  platform::test::writeText(path, std::string(bytes.begin(), bytes.end()));
}

struct Tolerated {
  const char* variant;
  RecordKind kind;
  const char* reference;  // the file it was made from, which is also its usual form
  const char* notice;     // a part of the note
  const char* member;     // the member that reads as true, or null
};

// What `mono Assembly-CSharp.exe --read` (bench/dotnet) prints for each of them.
const Tolerated kTolerated[] = {
    {"ScoreData_sample_streamAppended", RecordKind::Score, "ScoreData_sample",
     "153 bytes after the message end at offset 153 ignored", nullptr},
    {"CaseFanData_topOwned255", RecordKind::CaseFan, "CaseFanData_default",
     "Boolean byte 255 of member 'topOwned' at offset 202 read as true", "topOwned"},
    {"CoolingShopData_first2", RecordKind::CoolingShop, "CoolingShopData_first",
     "Boolean byte 2 of array 3 element 0 at offset 146 read as true", nullptr},
};

TEST(ReadAsDotNet, TheRuntimesReadingIsOursAndTheUsualBytesAreWrittenBack) {
  for (const Tolerated& c : kTolerated) {
    SCOPED_TRACE(c.variant);
    const auto bytes = variant(c.variant);
    const auto usual = reference(c.reference);
    json state = referenceState(c.reference);
    if (c.member) state[c.member] = true;
    withRecordType(c.kind, [&](auto type) {
      using R = typename decltype(type)::type;
      const DecodeResult<R> decoded = decodeRecord<R>(bytes);
      ASSERT_EQ(decoded.status, DecodeStatus::Record) << decoded.error;
      EXPECT_EQ(decoded.notice, c.notice);
      EXPECT_EQ(recordToJson(*decoded.record), state);
      if (!c.member) {
        EXPECT_EQ(encodeRecord(*decoded.record), usual);
      }
    });
    const auto generic = decode(bytes);
    ASSERT_TRUE(generic.ok()) << generic.error;
    EXPECT_EQ(generic.notice, c.notice);
    // The usual form reads without a note.
    EXPECT_TRUE(decode(usual).notice.empty());
  }
}

// A scalar Boolean byte of 2 in a file otherwise laid out as ours: read as true, noted.
TEST(ReadAsDotNet, AScalarBooleanByteOfTwoInTheUsualLayoutReadsAsTrueWithANote) {
  auto bytes = variant("CaseFanData_topOwned255");
  ASSERT_EQ(bytes.at(202), 255);
  bytes[202] = 2;
  const DecodeResult<CaseFanData> decoded = decodeRecord<CaseFanData>(bytes);
  ASSERT_EQ(decoded.status, DecodeStatus::Record) << decoded.error;
  EXPECT_EQ(decoded.record->topOwned, true);
  EXPECT_EQ(decoded.notice, "Boolean byte 2 of member 'topOwned' at offset 202 read as true");
}

class ReadAsDotNetFiles : public ::testing::Test {
 protected:
  platform::test::TempDir dir;
  platform::RealFileSystem files;
  platform::MemoryLog log;
  std::string dataPath = dir.path().string();

  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }
};

TEST_F(ReadAsDotNetFiles, ALoadNotesItOnceAndTheNextSaveWritesTheUsualForm) {
  for (const Tolerated& c : kTolerated) {
    SCOPED_TRACE(c.variant);
    const std::string path = dataPath + std::string(saveFileInfo(c.kind).fileName);
    writeBytes(path, variant(c.variant));
    log.lines.clear();
    withRecordType(c.kind, [&](auto type) {
      using R = typename decltype(type)::type;
      SaveLoad saves{files, log, dataPath};
      const std::optional<R> loaded = saves.load<R>();
      ASSERT_TRUE(loaded.has_value());
      ASSERT_EQ(log.lines.size(), 1u);
      EXPECT_NE(log.lines[0].find(path), std::string::npos) << log.lines[0];
      EXPECT_NE(log.lines[0].find(c.notice), std::string::npos) << log.lines[0];

      // Saving the very record it read replaces the file with our own bytes of it.
      ASSERT_TRUE(saves.save(*loaded));
      std::vector<std::uint8_t> written;
      ASSERT_TRUE(test::readFile(path, written));
      EXPECT_EQ(written, encodeRecord(*loaded));
      if (!c.member) {
        EXPECT_EQ(written, reference(c.reference));
      }
      SaveLoad again{files, log, dataPath};
      EXPECT_EQ(again.load<R>(), loaded);
      EXPECT_EQ(log.lines.size(), 1u) << log.lines.back();
    });
  }
  const auto left = names();
  EXPECT_TRUE(std::none_of(left.begin(), left.end(), [](const std::string& name) {
    return name.find(".corrupt") != std::string::npos;
  }));
}

// One flipped bit in a name: the runtime throws on the class and reads the renamed member as
// zero. Either way the file is not the record, and it is kept for the player.
TEST_F(ReadAsDotNetFiles, AFileThatIsNotItsRecordIsKeptAsideWithItsReason) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {variant("ScoreData_sample_classBitFlipped"), "class 'RcoreData', expected 'ScoreData'"},
      {variant("ScoreData_sample_memberBitFlipped"), "member 'score' is missing"},
      {reference("CPUShopData_item3"), "class 'CPUShopData', expected 'ScoreData'"},
      {encode(NrbfObject{"ScoreData", {{"score", 1.0}}}), "member 'highscore' is missing"},
      {encode(NrbfObject{"ScoreData", {{"score", 1.0}, {"highscore", 2.0}, {"bonus", 3.0}}}),
       "member 'bonus' is not a member of ScoreData"},
  };
  const std::string path = dataPath + "/score.data";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(decodeRecord<ScoreData>(c.bytes).error, c.reason);
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    writeBytes(path, c.bytes);
    log.lines.clear();

    const SaveFileBytes checked[] = {{"score.data", c.bytes}};
    const auto reports = checkSaveFiles(checked);
    EXPECT_EQ(reports[0].status, SaveFileStatus::Error);
    EXPECT_EQ(reports[0].detail, c.reason);

    SaveLoad saves{files, log, dataPath};
    EXPECT_FALSE(saves.LoadScore().has_value());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(c.reason), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find("kept as " + path + ".corrupt"), std::string::npos) << log.lines[0];
    EXPECT_EQ(names(), std::vector<std::string>{"score.data.corrupt"});
    std::vector<std::uint8_t> kept;
    ASSERT_TRUE(test::readFile(path + ".corrupt", kept));
    EXPECT_EQ(kept, c.bytes);
  }
}

}  // namespace
}  // namespace coinrig::persistence
