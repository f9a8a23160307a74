/*
 * Checks the three ways a save is turned into JSON or back. describeSaveFile takes raw bytes and
 * gives class and members, or an error; recordFromJson builds a typed record from such a members
 * object; checkSaveFiles judges a batch of named files, and checkReportToJson renders its reports.
 * Inputs are encoded in memory with encode or encodeRecord and then altered byte by byte, so no
 * test touches the disk. Expected texts contain exact offsets, so a change to the encoded layout
 * or to the wording of an error shows up here.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "TestBytes.h"
#include "nrbf/SaveInspect.h"

namespace coinrig::persistence {
namespace {

using nlohmann::json;

TEST(SaveInspect, DescribesAnyClassWithItsMembers) {
  // The class matches no record type, so the description has to come from the stream alone. The
  // null array still needs its element type, hence the empty optional of Int32Array.
  const NrbfObject object{"Anything",
                          {{"flag", true},
                           {"count", std::int32_t{-3}},
                           {"rate", 0.1},
                           {"flags", std::optional<BoolArray>(BoolArray{true, false})},
                           {"none", std::optional<Int32Array>()}}};
  const json described = describeSaveFile(encode(object));
  // In nlohmann's brace syntax a list made up of pairs that start with a string becomes an object,
  // while {true, false} becomes an array.
  EXPECT_EQ(described, (json{{"class", "Anything"},
                             {"members",
                              {{"flag", true},
                               {"count", -3},
                               {"rate", 0.1},
                               {"flags", {true, false}},
                               {"none", nullptr}}}}));
  // Shortest text that reads back to the same double.
  EXPECT_EQ(described["members"]["rate"].dump(), "0.1");
}

TEST(SaveInspect, DescribesDamageAsAnErrorAndALenientReadWithANote) {
  auto bytes = encodeRecord(ScoreData{1.0, 2.0});
  // The encoded score is 153 bytes long, so its last byte, the message end (11), sits at offset
  // 152.
  bytes.back() = 12;
  EXPECT_EQ(describeSaveFile(bytes),
            (json{{"error",
                   "unexpected record type 12 at offset 152, expected primitive array (15) or "
                   "message end (11)"}}));
  EXPECT_EQ(describeSaveFile({}), (json{{"error", "truncated at offset 0 in header"}}));

  // With the end marker restored the stream is whole again, and the extra zero lands at offset
  // 153. Data after the end costs only a note: the members are still given.
  bytes.back() = 11;
  bytes.push_back(0);
  EXPECT_EQ(describeSaveFile(bytes),
            (json{{"class", "ScoreData"},
                  {"members", {{"score", 1.0}, {"highscore", 2.0}}},
                  {"note", "1 bytes after the message end at offset 153 ignored"}}));
}

TEST(SaveInspect, NonFiniteDoublesAreNamed) {
  const ScoreData score{std::numeric_limits<double>::quiet_NaN(),
                        -std::numeric_limits<double>::infinity()};
  const json described = describeSaveFile(encodeRecord(score));
  // JSON has no literal for these values and nlohmann would dump them as null, which could not be
  // told from a null member. Strings keep them apart and let recordFromJson restore them below.
  EXPECT_EQ(described["members"]["score"], "NaN");
  EXPECT_EQ(described["members"]["highscore"], "-Infinity");

  std::string error;
  const auto back = recordFromJson<ScoreData>(described["members"], error);
  ASSERT_TRUE(back.has_value()) << error;
  // NaN is unequal to itself, so an equality check would fail even on a correct round trip.
  EXPECT_TRUE(std::isnan(*back->score));
  EXPECT_EQ(back->highscore, -std::numeric_limits<double>::infinity());
}

TEST(SaveInspect, RecordFromJsonRejectsWhatItCannotHold) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The first two values lie one past either end of the 32-bit range, so a silent wrap would turn
  // 2147483648 into -2147483648. A fraction is not rounded and true is not taken as 1. Each text
  // is valid JSON, so the refusal comes from recordFromJson and not from the parser.
  const Case cases[] = {
      {R"({"cpuInstalled": 2147483648})", "member 'cpuInstalled' should be a 32-bit integer"},
      {R"({"cpuInstalled": -2147483649})", "member 'cpuInstalled' should be a 32-bit integer"},
      {R"({"cpuInstalled": 1.5})", "member 'cpuInstalled' should be a 32-bit integer"},
      {R"({"cpuInstalled": true})", "member 'cpuInstalled' should be a 32-bit integer"},
      {R"({"cpuInstaled": 1})", "unknown member in InstalledData"},
      {R"([1, 2])", "expected an object of members"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(recordFromJson<InstalledData>(json::parse(c.text), error).has_value()) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  std::string error;
  // One element of the wrong type refuses the whole array, even after a good one.
  EXPECT_FALSE(recordFromJson<CPUShopData>(json::parse(R"({"bought": [true, 1]})"), error));
  EXPECT_EQ(error, "member 'bought' should be an array of booleans");

  // The lowest 32-bit value is still accepted. An explicit null and a member left out both end as
  // an empty optional.
  const auto partial = recordFromJson<InstalledData>(
      json::parse(R"({"cpuInstalled": -2147483648, "gpuInstalled": null})"), error);
  ASSERT_TRUE(partial.has_value()) << error;
  EXPECT_EQ(partial->getCpu(), std::numeric_limits<std::int32_t>::min());
  EXPECT_FALSE(partial->getGpu().has_value());
  EXPECT_FALSE(partial->getPsu().has_value());
}

TEST(SaveInspect, CheckReportsEveryFileOnce) {
  const auto score = encodeRecord(ScoreData{5.0, 6.0});
  const auto cpuShop = encodeRecord(CPUShopData{BoolArray(50), Int32Array(50)});
  auto damaged = encodeRecord(InstalledData{1, 2, 3, 4, 5});
  // The class name starts at offset 99, so a cut to 100 bytes leaves 1 of the 13 bytes of
  // "InstalledData".
  damaged.resize(100);
  const auto fans = encodeRecord(CaseFanData{true, false, true, 1, 0, 2});

  // Entries match with or without a directory in front. The name decides which record is expected,
  // and the bytes are then held against it.
  const SaveFileBytes files[] = {
      {"/data/score.data", score},
      {"gpuShop.data", cpuShop},  // another record's stream under this name
      {"/data/installed.data", damaged},
      {"caseFans.data", fans},
      {"caseFans.data", damaged},  // the first entry for a file wins
      {"prefs.json", damaged},     // not a save file
  };
  const auto reports = checkSaveFiles(files);
  ASSERT_EQ(reports.size(), kRecordKindCount);
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const SaveFileReport& report = reports[i];
    // Reports come in RecordKind order whatever the order of the input, which is why the JSON
    // below can be indexed by kind.
    EXPECT_EQ(report.kind, static_cast<RecordKind>(i));
    switch (report.kind) {
      case RecordKind::Score:
      case RecordKind::CaseFan:
        EXPECT_EQ(report.status, SaveFileStatus::Ok);
        break;
      case RecordKind::GPUShop:
        EXPECT_EQ(report.status, SaveFileStatus::Error);
        EXPECT_EQ(report.detail, "class 'CPUShopData', expected 'GPUShopData'");
        break;
      case RecordKind::Installed:
        EXPECT_EQ(report.status, SaveFileStatus::Error);
        EXPECT_EQ(report.detail, "truncated at offset 99 in class record: class name of 13 bytes, 1 left");
        break;
      // Kinds without an entry still get a report. The CPU shop is among them: its stream was
      // passed in, but under another file's name.
      default:
        EXPECT_EQ(report.status, SaveFileStatus::Missing) << saveFileInfo(report.kind).fileName;
    }
  }

  const json reportJson = checkReportToJson(reports);
  ASSERT_EQ(reportJson["files"].size(), kRecordKindCount);
  // Comparing the whole object also proves that a good file carries no "error" key.
  EXPECT_EQ(reportJson["files"][0],
            (json{{"file", "/score.data"}, {"class", "ScoreData"}, {"status", "ok"}}));
  EXPECT_EQ(reportJson["files"][1]["status"], "missing");
  EXPECT_EQ(reportJson["files"][2], (json{{"file", "/gpuShop.data"},
                                          {"class", "GPUShopData"},
                                          {"status", "error"},
                                          {"error", "class 'CPUShopData', expected 'GPUShopData'"}}));
  EXPECT_EQ(reportJson["files"][12], (json{{"file", "/installed.data"},
                                           {"class", "InstalledData"},
                                           {"status", "error"},
                                           {"error", "truncated at offset 99 in class record: class name of 13 bytes, 1 left"}}));
}

// An Int32 of 3 would fit a double exactly, yet the stored type has to match and nothing is
// converted.
TEST(SaveInspect, CheckFindsAWrongMemberType) {
  // A sound stream of the right class whose member has another type is an error, not "ok".
  const NrbfObject object{"ScoreData", {{"score", std::int32_t{3}}, {"highscore", 1.0}}};
  const auto bytes = encode(object);
  const SaveFileBytes files[] = {{"score.data", bytes}};
  const auto reports = checkSaveFiles(files);
  EXPECT_EQ(reports[0].status, SaveFileStatus::Error);
  EXPECT_EQ(reports[0].detail, "member 'score' is Int32, expected Double");
}

}  // namespace
}  // namespace coinrig::persistence
