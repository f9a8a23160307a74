// `coinrig save show` and `coinrig save check` on real files: the reference saves, damaged
// copies of them, and a data directory with a bit of everything.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../platform/TestSupport.h"
#include "SaveTools.h"
#include "nrbf/SnapshotRecords.h"

namespace coinrig::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

// The reference files, kept in tests/fixtures.
fs::path savesDir() { return fs::path(COINRIG_FIXTURES_DIR) / "saves"; }

// Fails the calling test when the reference file is absent: fixtures are never skipped.
std::string fixtureBytes(const std::string& stem) {
  const fs::path path = savesDir() / (stem + ".data");
  // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and this
  // helper must return one. The test is marked failed and goes on with whatever the read gives.
  EXPECT_TRUE(fs::is_regular_file(path)) << "missing fixture " << path;
  return platform::test::readText(path);
}

// The state a reference save was written from, kept as STEM.json beside STEM.data. It is the
// expected value that decoded members are compared with.
json fixtureState(const std::string& stem) {
  const fs::path path = savesDir() / (stem + ".json");
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << "missing fixture " << path;
  // With exceptions off, an absent or malformed file yields a discarded JSON value instead of a
  // throw, so the failure above is still reported and the caller's comparison fails too.
  return json::parse(in, nullptr, /*allow_exceptions=*/false);
}

// One run of a save command: its exit status and the JSON object on each line it printed. Objects
// are ordered_json, since plain json sorts its keys and would hide the order in which members were
// printed.
struct Output {
  int status = 0;
  std::vector<ordered_json> lines;
};

// Splits the output at line ends and parses each line by itself. A line that is not complete JSON
// throws, which gtest reports as a failure of the running test.
Output parse(int status, const std::string& text) {
  Output output{status, {}};
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) output.lines.push_back(ordered_json::parse(line));
  return output;
}

Output show(const fs::path& file) {
  std::ostringstream out;
  const int status = saveShow(file, out);
  return parse(status, out.str());
}

Output check(const fs::path& dir) {
  std::ostringstream out;
  const int status = saveCheck(dir, out);
  return parse(status, out.str());
}

// The file name starts with a slash, so callers append it to the directory as a string. Joining
// with the path operator would take it for an absolute path and drop the directory.
std::string fileNameOf(persistence::RecordKind kind) {
  return std::string(persistence::saveFileInfo(kind).fileName);
}

TEST(SaveShow, PrintsEachReferenceFileAsTheStateItWasWrittenFrom) {
  for (const std::string stem : {"ScoreData_sample", "CPUShopData_item3", "GPUShopData_owned2null",
                                 "PSUShopData_len16", "RAMShopOneData_default"}) {
    SCOPED_TRACE(stem);
    const Output output = show(savesDir() / (stem + ".data"));
    ASSERT_EQ(output.status, 0);
    ASSERT_EQ(output.lines.size(), 1u);
    const ordered_json& line = output.lines[0];
    // The part of the stem before the underscore is the class name: "CPUShopData_item3" expects
    // "CPUShopData".
    EXPECT_EQ(line["class"], stem.substr(0, stem.find('_')));
    // Converting to plain json sorts the keys, so only names and values count here; the order of
    // members has its own test below.
    EXPECT_EQ(json(line["members"]), fixtureState(stem));
  }
}

TEST(SaveShow, ListsMembersInTheOrderOfTheFile) {
  const Output output = show(savesDir() / "RAMShopOneData_default.data");
  ASSERT_EQ(output.lines.size(), 1u);
  std::vector<std::string> names;
  for (const auto& member : output.lines[0]["members"].items()) names.push_back(member.key());
  // Sorted keys would give "bought" before "owned", so this order can only come from the file
  // itself.
  EXPECT_EQ(names, (std::vector<std::string>{"owned", "bought"}));
}

TEST(SaveShow, ShowsAFileKeptAsideUnderAnyName) {
  platform::test::TempDir dir;
  // The name matches no save file's usual name, so the record has to be recognised from its
  // content alone.
  const fs::path aside = dir / "score.data.corrupt.1";
  platform::test::writeText(aside, fixtureBytes("ScoreData_sample"));
  const Output output = show(aside);
  EXPECT_EQ(output.status, 0);
  ASSERT_EQ(output.lines.size(), 1u);
  EXPECT_EQ(output.lines[0]["members"]["score"], 1234.5);
}

// Files the game did not write, read as the .NET runtime reads them: shown with the same
// note `save check` gives; the usual form has none.
TEST(SaveShow, ALenientReadIsShownWithItsNote) {
  const struct Case {
    const char* variant;
    const char* reference;
    const char* member;  // the Boolean read as true, or null
    const char* note;
  } cases[] = {
      {"ScoreData_sample_streamAppended", "ScoreData_sample", nullptr,
       "153 bytes after the message end at offset 153 ignored"},
      {"CaseFanData_topOwned255", "CaseFanData_default", "topOwned",
       "Boolean byte 255 of member 'topOwned' at offset 202 read as true"},
      {"CoolingShopData_first2", "CoolingShopData_first", nullptr,
       "Boolean byte 2 of array 3 element 0 at offset 146 read as true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    const Output output = show(fs::path(COINRIG_FIXTURES_DIR) / "variants" / (std::string(c.variant) + ".data"));
    ASSERT_EQ(output.status, 0);
    ASSERT_EQ(output.lines.size(), 1u);
    json state = fixtureState(c.reference);
    // A null member means the variant must show exactly the reference's state. For
    // CaseFanData_topOwned255 one Boolean differs from the reference, so it is set here before
    // comparing.
    if (c.member != nullptr) state[c.member] = true;
    EXPECT_EQ(json(output.lines[0]["members"]), state);
    // An absent note reads as an empty string, so the comparison fails with a clear message
    // instead of throwing.
    EXPECT_EQ(output.lines[0].value("note", ""), c.note);

    const Output usual = show(savesDir() / (std::string(c.reference) + ".data"));
    ASSERT_EQ(usual.lines.size(), 1u);
    EXPECT_FALSE(usual.lines[0].contains("note")) << usual.lines[0].dump();
  }
}

TEST(SaveShow, ADamagedOrMissingFileIsAnErrorWithItsReason) {
  platform::test::TempDir dir;
  const std::string good = fixtureBytes("CPUShopData_item3");
  // Pins the fixture's length, so that the first 300 bytes used below are surely a cut inside the
  // record and not the whole file.
  ASSERT_EQ(good.size(), 416u);
  const struct Case {
    const char* name;
    std::string bytes;  // empty name: no file at all
    const char* reason;
  } cases[] = {
      {"truncated.data", good.substr(0, 300), "truncated at offset"},
      {"garbage.data", "PK\x03\x04 not a save", "unexpected record type 80 at offset 0"},
      {"empty.data", "", "truncated at offset 0 in header"},
      {"", "", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // An empty name selects "absent.data", which is never written, so the command meets a path
    // with nothing there. The garbage case starts with 'P', byte value 80, which is the record
    // type its error names.
    const fs::path file = dir / (*c.name ? c.name : "absent.data");
    if (*c.name) platform::test::writeText(file, c.bytes);
    const Output output = show(file);
    EXPECT_EQ(output.status, 1);
    ASSERT_EQ(output.lines.size(), 1u);
    EXPECT_EQ(output.lines[0]["file"], file.string());
    const std::string error = output.lines[0].value("error", "");
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(SaveCheck, ReportsEveryFileOfTheDirectoryInTheGamesOrder) {
  using persistence::RecordKind;
  platform::test::TempDir dir;
  // Kept as a string because the names from fileNameOf bring their own slash.
  const std::string data = dir.path().string();
  platform::test::writeText(data + fileNameOf(RecordKind::Score), fixtureBytes("ScoreData_sample"));
  // 200 of the fixture's 416 bytes: the right class, cut short.
  platform::test::writeText(data + fileNameOf(RecordKind::CPUShop),
                            fixtureBytes("CPUShopData_item3").substr(0, 200));
  // A whole, well-formed record of another class under the GPU shop's name, so decoding succeeds
  // and only the class check can reject it.
  platform::test::writeText(data + fileNameOf(RecordKind::GPUShop),
                            fixtureBytes("CPUShopData_default"));
  fs::create_directory(data + fileNameOf(RecordKind::Installed));  // exists, cannot be read

  const Output output = check(dir.path());
  EXPECT_EQ(output.status, 1);
  // There is one line for each known save file, present or not, which lets the loop match line i
  // with entry i of kSaveFiles.
  ASSERT_EQ(output.lines.size(), persistence::kSaveFiles.size());
  for (std::size_t i = 0; i < output.lines.size(); ++i) {
    const persistence::SaveFileInfo& info = persistence::kSaveFiles[i];
    const ordered_json& line = output.lines[i];
    SCOPED_TRACE(line.dump());
    EXPECT_EQ(line["file"], data + std::string(info.fileName));
    EXPECT_EQ(line["class"], info.className);
    switch (info.kind) {
      case RecordKind::Score:
        EXPECT_EQ(line["status"], "ok");
        break;
      case RecordKind::CPUShop:
        EXPECT_EQ(line["status"], "error");
        EXPECT_NE(line.value("error", "").find("truncated at offset"), std::string::npos);
        break;
      case RecordKind::GPUShop:
        EXPECT_EQ(line["status"], "error");
        EXPECT_EQ(line["error"], "class 'CPUShopData', expected 'GPUShopData'");
        break;
      case RecordKind::Installed:
        EXPECT_EQ(line["status"], "error");
        EXPECT_NE(line.value("error", "").find("Is a directory"), std::string::npos);
        break;
      // The files this test did not create. Missing is a status of its own, without an error text.
      default:
        EXPECT_EQ(line["status"], "missing");
        EXPECT_FALSE(line.contains("error"));
    }
  }
}

TEST(SaveCheck, AFullSetOfReferenceFilesIsAllOk) {
  platform::test::TempDir dir;
  for (const persistence::SaveFileInfo& info : persistence::kSaveFiles) {
    platform::test::writeText(dir.path().string() + std::string(info.fileName),
                              fixtureBytes(std::string(info.className) + "_default"));
  }
  // What the game leaves beside its files is not a save file.
  platform::test::writeText(dir / "score.data.corrupt", "damaged");
  platform::test::writeText(dir / "score.data.tmp", "half");

  const Output output = check(dir.path());
  EXPECT_EQ(output.status, 0);
  // The count is still that of the known files, so the two leftovers written above got no lines.
  ASSERT_EQ(output.lines.size(), persistence::kSaveFiles.size());
  for (const ordered_json& line : output.lines) EXPECT_EQ(line["status"], "ok") << line.dump();
}

// A file that decodes but is not its record is damage, as the game treats it; a file read as
// the .NET runtime reads it is fine, with a note.
TEST(SaveCheck, AFileThatIsNotItsRecordFailsAndALenientReadPassesWithANote) {
  platform::test::TempDir dir;
  platform::test::writeText(dir.path().string() + "/score.data",
                            fixtureBytes("CPUShopData_default"));
  const Output output = check(dir.path());
  EXPECT_EQ(output.status, 1);
  ASSERT_FALSE(output.lines.empty());
  EXPECT_EQ(output.lines[0]["status"], "error");
  EXPECT_EQ(output.lines[0]["error"], "class 'CPUShopData', expected 'ScoreData'");

  // Takes the place of the wrong record in the same directory. The first message fills bytes 0 to
  // 152, so the second one starts at offset 153 and is what the note reports as ignored.
  platform::test::writeText(dir.path().string() + "/score.data",
                            fixtureBytes("ScoreData_sample") + fixtureBytes("ScoreData_default"));
  const Output lenient = check(dir.path());
  // The other save files are still absent here, and the status is 0 all the same: a missing file
  // does not fail the check.
  EXPECT_EQ(lenient.status, 0);
  ASSERT_FALSE(lenient.lines.empty());
  EXPECT_EQ(lenient.lines[0]["status"], "ok");
  EXPECT_EQ(lenient.lines[0]["note"], "153 bytes after the message end at offset 153 ignored");

  // An existing directory without saves, as before a first launch, passes with every file's line
  // still printed.
  platform::test::TempDir empty;
  const Output none = check(empty.path());
  EXPECT_EQ(none.status, 0);
  ASSERT_EQ(none.lines.size(), persistence::kSaveFiles.size());
  EXPECT_EQ(none.lines.back()["status"], "missing");
}

TEST(SaveCheck, ADirectoryThatIsNotThereIsAnError) {
  platform::test::TempDir dir;
  // The path is inside the temporary directory but never created. Unlike an empty directory, it
  // gives a single line about the directory and none for the files.
  const Output output = check(dir / "absent");
  EXPECT_EQ(output.status, 1);
  ASSERT_EQ(output.lines.size(), 1u);
  EXPECT_EQ(output.lines[0]["dir"], (dir / "absent").string());
  EXPECT_EQ(output.lines[0]["error"], "no such directory");
}

}  // namespace
}  // namespace coinrig::app
