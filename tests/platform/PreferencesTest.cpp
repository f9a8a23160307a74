/*
 * Checks a store of 32-bit integers and strings that holds its values in memory and in one JSON
 * file. The constructor loads the file, so tests prepare one, build a store and then look at its
 * values, the log and the disk. A set outside a batch rewrites the whole file through the given
 * file system, which lets tests count writes or break one at a chosen stage. A file that cannot be
 * used as it is gets moved aside under another name, and a failed save leaves memory ahead of the
 * disk until a later write goes through.
 */
#include "coinrig/platform/Preferences.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "TestSupport.h"
#include "coinrig/platform/FaultyFileSystem.h"
#include "coinrig/platform/FileSystem.h"
#include "coinrig/platform/Log.h"

namespace coinrig::platform {
namespace {

using test::readText;
using test::TempDir;
using test::writeText;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
namespace fs = std::filesystem;

class PreferencesTest : public ::testing::Test {
 protected:
  fs::path corruptFile() const {
    // Appending with += extends the file name itself, giving prefs.json.corrupt; the / operator
    // would add a path component instead.
    fs::path aside = file;
    aside += ".corrupt";
    return aside;
  }
  // Parsing throws on text that is not JSON, which fails the calling test.
  nlohmann::json fileAsJson() const { return nlohmann::json::parse(readText(file)); }

  TempDir dir;
  // Must stay declared after dir, which it is built from.
  fs::path file = dir / "prefs.json";
  RealFileSystem files{false};
  MemoryLog log;
};

TEST_F(PreferencesTest, AFreshStoreReadsAbsentValues) {
  FilePreferenceStore prefs(files, log, file);
  // An absent key reads as 0 or an empty string. Reading neither creates the key nor touches the
  // disk, as the checks below show.
  EXPECT_EQ(prefs.getInt("format"), 0);
  EXPECT_EQ(prefs.getString("formatString"), "");
  EXPECT_THAT(prefs.all(), IsEmpty());
  EXPECT_THAT(log.lines, IsEmpty()) << "a missing file is the normal first launch";
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(PreferencesTest, AKeyReadAsTheOtherTypeGivesTheAbsentValue) {
  FilePreferenceStore prefs(files, log, file);
  prefs.setInt("muted", 1);
  prefs.setString("formatString", "0.0");
  // Nothing is converted: the integer 1 does not read as "1", nor the text "0.0" as 0.0 cut down
  // to an integer.
  EXPECT_EQ(prefs.getString("muted"), "");
  EXPECT_EQ(prefs.getInt("formatString"), 0);

  prefs.setString("muted", "yes");  // a key holds one type at a time
  EXPECT_EQ(prefs.getInt("muted"), 0);
  EXPECT_EQ(prefs.getString("muted"), "yes");
  EXPECT_EQ(prefs.getInt("Muted"), 0) << "keys are case-sensitive";
}

TEST_F(PreferencesTest, ValuesSurviveARelaunch) {
  const std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  const std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  {
    FilePreferenceStore prefs(files, log, file);
    // Covers a negative number, both ends of the 32-bit range and, further down, text that JSON
    // has to escape.
    prefs.setInt("lastOn", -553'223'040);
    prefs.setInt("warning", 1);
    prefs.setInt("low", kMin);
    prefs.setInt("high", kMax);
    prefs.setInt("zero", 0);
    prefs.setString("formatString", "0.000E0");
    prefs.setString("empty", "");
    prefs.setString("tricky", "quote \" backslash \\ newline \n tab \t é ✓");
    prefs.setInt("format", 7);
    prefs.setInt("format", 1);  // the last write wins
  }
  FilePreferenceStore again(files, log, file);
  EXPECT_EQ(again.getInt("lastOn"), -553'223'040);
  EXPECT_EQ(again.getInt("warning"), 1);
  EXPECT_EQ(again.getInt("low"), kMin);
  EXPECT_EQ(again.getInt("high"), kMax);
  EXPECT_EQ(again.getInt("format"), 1);
  EXPECT_EQ(again.getString("formatString"), "0.000E0");
  EXPECT_EQ(again.getString("tricky"), "quote \" backslash \\ newline \n tab \t é ✓");
  // Ten sets on nine keys, as "format" was set twice.
  EXPECT_THAT(again.all(), SizeIs(9));
  // Looks in all() because getInt and getString give the same answer for a stored zero or empty
  // text as for a missing key.
  EXPECT_EQ(again.all().at("zero"), PreferenceStore::Value(0));
  EXPECT_EQ(again.all().at("empty"), PreferenceStore::Value(std::string()));
  EXPECT_THAT(log.lines, IsEmpty());
}

TEST_F(PreferencesTest, EverySetRewritesTheFileAsPlainJson) {
  FilePreferenceStore prefs(files, log, file);
  prefs.setInt("muted", 1);
  EXPECT_EQ(fileAsJson(), nlohmann::json({{"muted", 1}}));
  prefs.setString("shopFormat", "0");
  const nlohmann::json stored = fileAsJson();
  // The JSON type is what restores the value's type on load, so the text "0" must not turn into a
  // number.
  EXPECT_TRUE(stored["muted"].is_number_integer());
  EXPECT_TRUE(stored["shopFormat"].is_string());
  EXPECT_EQ(stored, nlohmann::json({{"muted", 1}, {"shopFormat", "0"}}));
  // A finished save leaves no temporary file beside the real one.
  EXPECT_FALSE(fs::exists(atomicTempPath(file)));
}

// The file's bytes as nlohmann writes the same values: what every earlier version wrote.
std::string nlohmannText(const PreferenceStore& prefs) {
  // Starts as an explicit object, since a default json value is null and an empty store would be
  // dumped as "null" instead of "{}".
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [key, value] : prefs.all()) {
    // The key gets a name of its own in the capture because a structured binding cannot be
    // captured directly before C++20.
    std::visit([&, &name = key](const auto& held) { object[name] = held; }, value);
  }
  // The replace handler writes replacement characters for bad UTF-8, where the default one would
  // throw. Two spaces of indent and the final newline are part of the expected bytes.
  return object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string controlCharacters() {
  std::string text;
  // Starts at the zero character, which std::string stores like any other. The 0x7f added at the
  // end is a control character that JSON does not require to be escaped.
  for (char c = 0; c < 0x20; ++c) text += c;
  return text + "\x7f";
}

// Strings the file must hold exactly as nlohmann escapes them, and strings that are not
// UTF-8, which it writes with replacement characters.
const std::vector<std::string> kValidStrings = {
    "", "0.000E0", "quote \" backslash \\ slash /", controlCharacters(),
    "\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x98\x80",      // two-, three- and four-byte forms
    "\xc2\x80 \xdf\xbf \xe0\xa0\x80 \xed\x9f\xbf \xee\x80\x80 \xef\xbf\xbf",  // the edges of each range
    "\xf0\x90\x80\x80 \xf4\x8f\xbf\xbf", "1714000000"};
// Each holds bytes that break the UTF-8 rules, some on their own and some next to valid text, so
// both the replacement and the return to normal reading are compared.
const std::vector<std::string> kInvalidStrings = {
    "\x80", "a\xc3", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
    "\xf5\x80\x80\x80", "\xe2\x9c", "\xff", "ok \xc3\xa9 then \xc3\x28"};

TEST_F(PreferencesTest, TheFileHoldsTheBytesNlohmannWritesForTheSameValues) {
  {
    FilePreferenceStore prefs(files, log, file);
    prefs.setInt("low", std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(readText(file), nlohmannText(prefs));
    prefs.setInt("high", std::numeric_limits<std::int32_t>::max());
    prefs.setInt("zero", 0);
    prefs.setInt("minus", -1);
    prefs.setInt("lastOn", -553'223'040);
    for (std::size_t i = 0; i < kValidStrings.size(); ++i) {
      prefs.setString("s" + std::to_string(i), kValidStrings[i]);
      // Keys go through the same escaping and also decide the order in the file, so a fault in
      // either would show in the bytes.
      prefs.setInt(kValidStrings[i], static_cast<std::int32_t>(i));  // as keys too
    }
    // Changes the type of an existing key, which must replace the number and not add a second
    // entry.
    prefs.setString("zero", "now a string");
    EXPECT_EQ(readText(file), nlohmannText(prefs));
  }
  for (const std::string& text : kInvalidStrings) {
    // A new directory for each string keeps one bad text from hiding the effect of another.
    TempDir other;
    FilePreferenceStore prefs(files, log, other / "prefs.json");
    prefs.setInt("format", 1);
    prefs.setString("formatString", text);
    EXPECT_EQ(readText(other / "prefs.json"), nlohmannText(prefs)) << ::testing::PrintToString(text);
    // The other way round: the bad text as the key.
    prefs.setString("formatString", "0.0");
    prefs.setInt(text, 2);
    EXPECT_EQ(readText(other / "prefs.json"), nlohmannText(prefs)) << ::testing::PrintToString(text);
  }
  EXPECT_THAT(log.lines, IsEmpty());
  // An empty store: its only value was unusable, and the file is written back without it.
  writeText(file, "{\"lastOn\": 1.5}");
  // Skipping a value is logged, so this store gets its own log; the shared one was just found
  // empty.
  MemoryLog skipLog;
  const FilePreferenceStore emptied(files, skipLog, file);
  EXPECT_EQ(readText(file), "{}\n");
  EXPECT_EQ(readText(file), nlohmannText(emptied));
}

// A batch holds back the write, not the value: sets inside it can be read from the store at once,
// while the file keeps its old contents until the outermost batch ends.
TEST_F(PreferencesTest, ValuesSetInABatchAreWrittenOnceWhenTheLastBatchEnds) {
  // No fault is armed; the wrapper serves only as a counter of writes.
  FaultyFileSystem counted(files);
  FilePreferenceStore prefs(counted, log, file);
  prefs.setInt("lastOn", 5);
  prefs.setString("lastOnUtc", "100");
  EXPECT_EQ(counted.writeCalls(), 2) << "each set is a write of its own";
  {
    // Needs a name to live to the end of the block; an unnamed batch would end with its own
    // statement and hold nothing back.
    const PreferenceStore::Batch outer(prefs);
    prefs.setInt("lastOn", 6);
    {
      const PreferenceStore::Batch inner(prefs);
      prefs.setString("lastOnUtc", "101");
    }
    EXPECT_EQ(counted.writeCalls(), 2) << "held till the outer batch ends";
    EXPECT_EQ(prefs.getInt("lastOn"), 6) << "read back while held";
    EXPECT_EQ(fileAsJson(), nlohmann::json({{"lastOn", 5}, {"lastOnUtc", "100"}}));
  }
  // Two sets in two nested batches make one more write: 2 + 1 = 3.
  EXPECT_EQ(counted.writeCalls(), 3);
  EXPECT_EQ(readText(file), nlohmannText(prefs));
  EXPECT_EQ(fileAsJson(), nlohmann::json({{"lastOn", 6}, {"lastOnUtc", "101"}}));
  { const PreferenceStore::Batch unused(prefs); }
  EXPECT_EQ(counted.writeCalls(), 3) << "a batch that set nothing writes nothing";
}

// Runs the same test with the fault at different stages of a save.
class InterruptedPreferenceWrite : public PreferencesTest,
                                   public ::testing::WithParamInterface<WriteFault> {};

// The expected result is the same for each stage: the real file is replaced only by the rename, so
// a save that stops earlier cannot damage it.
INSTANTIATE_TEST_SUITE_P(EveryStage, InterruptedPreferenceWrite,
                         ::testing::Values(WriteFault::BeforeWrite, WriteFault::PartialWrite,
                                           WriteFault::BeforeRename));

TEST_P(InterruptedPreferenceWrite, LeavesTheOldFileAndKeepsTheGameGoing) {
  FaultyFileSystem faulty(files);
  FilePreferenceStore prefs(faulty, log, file);
  prefs.setInt("muted", 1);
  prefs.setString("formatString", "0.0");
  const std::string before = readText(file);

  // Armed after the two setup saves, so it hits the very next write.
  faulty.failWrite(1, GetParam());
  prefs.setInt("muted", 0);
  // One matcher inside ElementsAre means exactly one log line, and it must name both the file and
  // the cause.
  ASSERT_THAT(log.lines, ElementsAre(AllOf(HasSubstr("Cannot save preferences to " + file.string()),
                                           HasSubstr("injected fault"))));
  EXPECT_EQ(prefs.getInt("muted"), 0) << "the value stays in memory";
  EXPECT_EQ(readText(file), before);
  {
    // Reads through the plain file system and a log of its own, to show that loading has nothing
    // to complain about, whatever the broken save left behind.
    MemoryLog relaunchLog;
    FilePreferenceStore relaunched(files, relaunchLog, file);
    EXPECT_EQ(relaunched.getInt("muted"), 1) << "whole old contents after the crash";
    EXPECT_EQ(relaunched.getString("formatString"), "0.0");
    EXPECT_THAT(relaunchLog.lines, IsEmpty());
  }

  // The next write that goes through carries the value whose write failed.
  prefs.setInt("warning", 1);
  // The set of "warning" writes the whole store, so the 0 for "muted" reaches the disk without
  // being set again.
  EXPECT_EQ(fileAsJson(), nlohmann::json({{"muted", 0}, {"formatString", "0.0"}, {"warning", 1}}));
}

TEST_F(PreferencesTest, AWriteThatCannotHappenIsLoggedAndTheValueKept) {
  // The store does not create a missing directory. Loading from there logs nothing, so the one
  // line below comes from the failed save.
  FilePreferenceStore prefs(files, log, dir / "missing-dir" / "prefs.json");
  prefs.setString("formatString", "0.0");
  ASSERT_THAT(log.lines, SizeIs(1));
  EXPECT_THAT(log.lines[0], HasSubstr("Cannot save preferences"));
  EXPECT_THAT(log.lines[0], HasSubstr("No such file or directory"));
  EXPECT_EQ(log.levels[0], LogLevel::Error);
  EXPECT_EQ(prefs.getString("formatString"), "0.0");
}

struct MalformedCase {
  const char* name;
  // A std::string because one case contains a zero byte, where a plain C string would end.
  std::string contents;
  const char* reason;  // part of the log line
};

class MalformedPreferences : public PreferencesTest,
                             public ::testing::WithParamInterface<MalformedCase> {};

// An empty file is an error, unlike a missing one. BinaryGarbage passes its length of 4 so that
// the byte after the zero is kept. The last four are valid JSON whose top level is not an object.
INSTANTIATE_TEST_SUITE_P(
    Files, MalformedPreferences,
    ::testing::Values(
        MalformedCase{"Empty", "", "parse error"},
        MalformedCase{"NotJson", "format=1", "parse error"},
        MalformedCase{"Truncated", "{\"format\": 1, \"formatStr", "parse error"},
        MalformedCase{"TrailingGarbage", "{\"format\": 1} x", "parse error"},
        MalformedCase{"BinaryGarbage", std::string("\xff\xfe\0\x01", 4), "parse error"},
        MalformedCase{"BadUtf8", "{\"formatString\": \"\xc3\x28\"}", "parse error"},
        MalformedCase{"Array", "[1, 2]", "the top level is an array, not an object"},
        MalformedCase{"Number", "42", "the top level is an integer, not an object"},
        MalformedCase{"String", "\"0.0\"", "the top level is a string, not an object"},
        MalformedCase{"Null", "null", "the top level is null, not an object"}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_P(MalformedPreferences, IsLoggedKeptAsideAndReadAsEmpty) {
  writeText(file, GetParam().contents);
  FilePreferenceStore prefs(files, log, file);
  EXPECT_THAT(prefs.all(), IsEmpty());
  ASSERT_THAT(log.lines, SizeIs(1));
  EXPECT_THAT(log.lines[0], HasSubstr("Preferences file " + file.string() + " "));
  EXPECT_THAT(log.lines[0], HasSubstr(GetParam().reason));
  EXPECT_THAT(log.lines[0], HasSubstr("kept aside as " + corruptFile().string()));
  EXPECT_EQ(log.levels[0], LogLevel::Error);
  EXPECT_EQ(readText(corruptFile()), GetParam().contents);
  // The file was moved, not copied, so nothing stands at the old path until the next set creates a
  // new one.
  EXPECT_FALSE(fs::exists(file));

  prefs.setInt("muted", 1);
  EXPECT_EQ(fileAsJson(), nlohmann::json({{"muted", 1}}));
  // Saving again must not touch the copy that was set aside.
  EXPECT_EQ(readText(corruptFile()), GetParam().contents);
}

// The value is put into the file as raw JSON, so a case can hold any type; described is the
// wording the log must use for it.
struct BadValueCase {
  const char* name;
  const char* value;  // JSON text
  const char* described;
};

class WrongValueTypes : public PreferencesTest,
                        public ::testing::WithParamInterface<BadValueCase> {};

// Whole numbers written as 1.0 or 1e3 count as floats too. 2147483648 and -2147483649 lie one step
// outside the 32-bit range. 18446744073709551615 is 2^64 - 1, which a careless signed conversion
// would turn into -1, a number that fits.
INSTANTIATE_TEST_SUITE_P(
    Values, WrongValueTypes,
    ::testing::Values(BadValueCase{"Float", "1.5", "a float"},
                      BadValueCase{"WholeFloat", "1.0", "a float"},
                      BadValueCase{"Exponent", "1e3", "a float"},
                      BadValueCase{"Boolean", "true", "a boolean"},
                      BadValueCase{"Null", "null", "null"},
                      BadValueCase{"Array", "[1]", "an array"},
                      BadValueCase{"Object", "{\"a\": 1}", "an object"},
                      BadValueCase{"AboveInt32", "2147483648", "an integer outside the 32-bit range"},
                      BadValueCase{"BelowInt32", "-2147483649", "an integer outside the 32-bit range"},
                      BadValueCase{"HugeUnsigned", "18446744073709551615",
                                   "an integer outside the 32-bit range"}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_P(WrongValueTypes, AreSkippedWhileTheGoodValuesStay) {
  // The bad value stands between two good ones, so loading has to carry on past it.
  const std::string original = std::string("{\"format\": 1, \"lastOn\": ") + GetParam().value +
                               ", \"formatString\": \"0.000E0\"}";
  writeText(file, original);
  FilePreferenceStore prefs(files, log, file);
  EXPECT_EQ(prefs.getInt("format"), 1);
  EXPECT_EQ(prefs.getString("formatString"), "0.000E0");
  EXPECT_EQ(prefs.getInt("lastOn"), 0);
  EXPECT_THAT(prefs.all(), SizeIs(2));
  // One line for the skipped key and one for the file set aside; the load itself still succeeds.
  ASSERT_THAT(log.lines, SizeIs(2));
  EXPECT_THAT(log.lines[0], HasSubstr(file.string()));
  EXPECT_THAT(log.lines[0], HasSubstr(std::string("key \"lastOn\" holds ") + GetParam().described));
  EXPECT_THAT(log.lines[0], HasSubstr("skipped"));
  EXPECT_THAT(log.lines[1], HasSubstr("kept aside as " + corruptFile().string()));

  // The skipped value is not lost: the original is kept aside, the good ones written back.
  EXPECT_EQ(readText(corruptFile()), original);
  // Written back during loading, with no set needed, which is why the relaunch below finds nothing
  // to report.
  EXPECT_EQ(fileAsJson(), nlohmann::json({{"format", 1}, {"formatString", "0.000E0"}}));
  MemoryLog relaunchLog;
  FilePreferenceStore relaunched(files, relaunchLog, file);
  EXPECT_EQ(relaunched.getInt("format"), 1);
  EXPECT_THAT(relaunchLog.lines, IsEmpty());
}

TEST_F(PreferencesTest, AFileThatCannotBeReadIsSetAsideToo) {
  fs::create_directory(file);  // reading a directory fails
  FilePreferenceStore prefs(files, log, file);
  EXPECT_THAT(prefs.all(), IsEmpty());
  ASSERT_THAT(log.lines, SizeIs(1));
  EXPECT_THAT(log.lines[0], HasSubstr("cannot be read"));
  EXPECT_THAT(log.lines[0], HasSubstr("Is a directory"));
  // The directory itself was renamed, which frees the path so that the set below can create a
  // regular file there.
  EXPECT_TRUE(fs::is_directory(corruptFile()));
  prefs.setInt("muted", 1);
  EXPECT_EQ(fileAsJson(), nlohmann::json({{"muted", 1}}));
}

}  // namespace
}  // namespace coinrig::platform
