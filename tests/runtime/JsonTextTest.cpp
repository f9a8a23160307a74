// The screen loader's JSON reader against nlohmann's parser: whatever it takes it must read
// exactly as nlohmann does, down to the kind of each number, and it must take nothing that
// nlohmann refuses (the loader then asks nlohmann, for its verdict and its message).

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../runtime/src/JsonText.h"

namespace coinrig::runtime {
namespace {

using nlohmann::json;

// The same value with the same kind at every node (an unsigned 1 is not a signed 1).
bool sameKinds(const json& a, const json& b) {
  if (a.type() != b.type() || a != b) return false;
  if (a.is_object()) {
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
      if (ia.key() != ib.key() || !sameKinds(*ia, *ib)) return false;
    }
  } else if (a.is_array()) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!sameKinds(a[i], b[i])) return false;
    }
  }
  return true;
}

// Reads `text` both ways: false when the reader took what nlohmann refuses or read it
// otherwise. `taken` tells whether the reader took it.
::testing::AssertionResult agrees(const std::string& text, bool* taken = nullptr) {
  json mine;
  const bool read = readJsonText(text, mine, 256);
  if (taken != nullptr) *taken = read;
  json theirs;
  try {
    theirs = json::parse(text);
  } catch (const json::exception& e) {
    if (read) return ::testing::AssertionFailure() << "took what nlohmann refuses (" << e.what() << ")";
    return ::testing::AssertionSuccess();
  }
  if (read && !sameKinds(mine, theirs))
    return ::testing::AssertionFailure() << "read " << mine.dump() << ", nlohmann " << theirs.dump();
  return ::testing::AssertionSuccess();
}

TEST(JsonText, ReadsWhatNlohmannReadsTheSameWay) {
  const std::vector<std::string> taken = {
      R"({"b": 1, "a": [true, false, null], "c": {"d": "e"}})",
      R"( [ 0, -0, 7, -7, 18446744073709551615, 18446744073709551616, -9223372036854775808,
           -9223372036854775809, 0.5, -1.25e3, 1E-3, 2e+2, 1.7976931348623157e308 ] )",
      R"({"key": 1, "key": 2})",
      R"("tab\t quote\" slash\/ back\\ \b\f\n\r")",
      "\"caf\xC3\xA9 \xE2\x80\xA6 \xF0\x9F\x98\x80 \xEF\xBF\xBD\"",
      R"({})", R"([])", R"("")", "\n\t 12 \r\n", "true", "null", R"({"": {"": []}})",
  };
  for (const auto& text : taken) {
    bool read = false;
    EXPECT_TRUE(agrees(text, &read)) << text;
    EXPECT_TRUE(read) << text;
  }
}

TEST(JsonText, RefusesMistakesAndLeavesTheRareFormsToNlohmann) {
  const std::vector<std::string> refused = {
      "", " ", "{", "[1,]", R"({"a":1,})", R"({"a" 1})", R"({a: 1})", "[1 2]", "01", "1.", ".5", "-",
      "1e", "+1", "0x10", "tru", "nul", "[1]]", "{} {}", R"("open)", "\"a\x01\"", R"("\x")",
      "\"\xC0\xAF\"", "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"", "\"\xE2\x80\"", "\"\x80\"", "\"\xFF\"",
      "1e400", "-1e400", "[1e400]", "NaN", "Infinity", "'a'", "[1,\n", std::string(1, '\0'),
      // Taken by nlohmann, left to it: a byte order mark, \u escapes, a double that rounds to zero.
      "\xEF\xBB\xBF{}", R"("\u00e9")", R"("\ud83d\ude00")", R"("\u0000")", "1e-400",
      // Deeper than the reader goes.
      std::string(300, '[') + std::string(300, ']'),
  };
  for (const auto& text : refused) {
    bool read = true;
    EXPECT_TRUE(agrees(text, &read)) << text;
    EXPECT_FALSE(read) << text;
  }
}

std::vector<std::string> screenFiles() {
  std::vector<std::string> texts;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(COINRIG_TEST_CONTENT_DIR "/screens")) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream whole;
    whole << in.rdbuf();
    texts.push_back(whole.str());
  }
  return texts;
}

TEST(JsonText, ReadsEveryScreenFileOfTheGame) {
  const auto texts = screenFiles();
  ASSERT_GT(texts.size(), 10u);
  for (const auto& text : texts) {
    bool read = false;
    EXPECT_TRUE(agrees(text, &read)) << text.substr(0, 80);
    EXPECT_TRUE(read) << text.substr(0, 80);
  }
}

// The loader's own values hold what nlohmann holds, whichever way they are made: read from the
// text (strings pointing into it, escaped ones decoded) or copied from nlohmann's values (for
// a screen given as nlohmann values, or read by nlohmann where the reader leaves it).
TEST(JsonText, ValuesMadeFromNlohmannsAndFromTheTextAreTheSame) {
  auto texts = screenFiles();
  texts.push_back(R"({"z": [1, -2, 2.5, "a\tb\"c", null, true], "": {}, "b": [], "a": {"y": "\u00e9", "x": 1e-400}})");
  for (const auto& text : texts) {
    const json theirs = json::parse(text);
    JsonArena arena;
    const JsonValue copied = JsonValue::fromJson(theirs, arena);
    EXPECT_TRUE(sameKinds(copied.toJson(), theirs)) << text.substr(0, 80);
    JsonValue read;
    if (readJsonText(text, arena, read, 256)) {
      EXPECT_TRUE(sameKinds(read.toJson(), theirs)) << text.substr(0, 80);
    }
  }
  // Looked up by key as nlohmann looks up, the last of a repeated key kept.
  JsonArena arena;
  JsonValue object;
  ASSERT_TRUE(readJsonText(R"({"b": 1, "a": 2, "b": 3, "ab": 4})", arena, object, 256));
  ASSERT_EQ(object.size(), 3u);
  EXPECT_EQ(object.members()[0].key, "a");
  EXPECT_EQ(object.find("b")->asInteger(), 3);
  EXPECT_EQ(object.find("ab")->asInteger(), 4);
  EXPECT_EQ(object.find("c"), nullptr);
  EXPECT_FALSE(object.find("a")->contains("a"));  // not an object
}

// Screen files with a byte changed, dropped or doubled, or cut short, anywhere.
TEST(JsonText, AgreesWithNlohmannOnDamagedScreenFiles) {
  std::vector<std::string> texts;
  for (auto& text : screenFiles()) {
    if (text.size() < 7000) texts.push_back(std::move(text));
  }
  ASSERT_FALSE(texts.empty());
  std::mt19937 random(7);
  const std::string bytes = "{}[],:\"\\ 0123456789.eE+-tfnlu\x01\x80\xBF\xC3\xE2\xED\xF0\xF4\xFF";
  for (int i = 0; i < 3000; ++i) {
    std::string text = texts[random() % texts.size()];
    const std::size_t at = random() % text.size();
    switch (random() % 4) {
      case 0: text[at] = bytes[random() % bytes.size()]; break;
      case 1: text.erase(at, 1); break;
      case 2: text.insert(at, 1, text[at]); break;
      default: text.resize(at); break;
    }
    ASSERT_TRUE(agrees(text)) << text;
  }
}

}  // namespace
}  // namespace coinrig::runtime
