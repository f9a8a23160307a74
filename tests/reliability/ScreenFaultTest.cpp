// Malformed screen data of the kinds the screen fuzzer turned up: each must be refused with
// an error naming the place, never a crash or another exception.

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../runtime/TestRuntime.h"
#include "coinrig/runtime/Screen.h"
#include "coinrig/runtime/ScreenData.h"

namespace coinrig::runtime {
namespace {

using nlohmann::json;

// Feeds screen data to the two loaders, as parsed JSON through loadScreenFromJson and as files on
// disk through loadScreen, and checks the text of the ScreenDataError that comes back. The refusal
// tests share one pattern: a load that returns is reported by ADD_FAILURE, and an exception of
// another type passes the catch and fails the test. nested repeats an opening and a closing piece
// around a core to build the deep inputs. The last test is the counterpart, a repeat at the edge
// of int that must load.
std::string nested(const std::string& open, const std::string& inner, const std::string& close, int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  text += inner;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(ScreenFaults, MalformedScreensAreRefusedWithThePlace) {
  struct Case {
    std::string data;
    std::string message;
  };
  // Each row is well-formed JSON, so the fault lies in the screen and not in the syntax. The 70
  // nested elements make about 140 JSON levels, which must get past the general depth check that
  // stops the 300 arrays, or the row would report the wrong limit. In the last row each count of
  // 10000 is below 20000 and only the product, 100000000, exceeds it.
  const std::vector<Case> cases = {
      {R"({"root": {"children": [{"name": "r", "repeat": {"count": "3"}}]}})",
       "/root/repeat/count: expected an integer"},
      {R"({"root": {"children": [{"name": "r", "repeat": {"count": 2, "from": [0, -110]}}]}})",
       "/root/repeat/from: expected an integer"},
      {R"({"root": {"children": [{"name": "r", "repeat": {"count": 2, "var": 7}}]}})",
       "/root/repeat/var: expected a string"},
      {R"({"root": {"children": [{"name": "x", "$file": 5}]}})", "'$file' is the loader's own key"},
      {R"({"root": {"children": [{"name": "x", "label": {"text": )" + nested("[", "1", "]", 300) + "}}]}}",
       "/: the screen data is nested too deeply"},
      {R"({"root": )" + nested(R"({"children": [)", "{}", "]}", 70) + "}",
       "elements nested more than 64 deep"},
      // Nested repeats multiply: 10000 copies of 10000 copies.
      {R"({"root": {"children": [{"name": "a_{N}", "repeat": {"count": 10000},
           "children": [{"name": "b_{M}", "repeat": {"count": 10000, "var": "M"}}]}]}})",
       "repeats make more than 20000 copies"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data.substr(0, 120));
    TestRuntime rt;
    try {
      loadScreenFromJson(rt.runtime(), json::parse(c.data), "t.json", 1, 1);
      ADD_FAILURE() << "loaded";
    } catch (const ScreenDataError& e) {
      const std::string what = e.what();
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // No t.json is written; the name is just the one passed in.
      EXPECT_EQ(what.rfind("t.json: ", 0), 0u) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
  }
}

// A folder opens as a stream but throws when read.
TEST(ScreenFaults, AFolderWhereAFileShouldBeIsAFileThatCannotBeRead) {
  TestRuntime rt;
  const std::filesystem::path dir = rt.dir() / "screens";
  std::filesystem::create_directories(dir / "parts");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // loadScreen opens it.
  std::ofstream(dir / "main.json") << R"({"root": {"children": [{"include": "parts"}]}})";
  // The folder is reached once through an include and once as the screen file itself, and the two
  // routes word the error differently.
  for (const auto& [file, message] : {std::pair{dir / "main.json", "included file 'parts' cannot be read"},
                                      std::pair{dir / "parts", "parts: cannot be read"}}) {
    try {
      loadScreen(rt.runtime(), file, 1, 1);
      ADD_FAILURE() << file << " loaded";
    } catch (const ScreenDataError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

// A number too large for a double stops the parser with another kind of exception.
TEST(ScreenFaults, ANumberBeyondADoubleIsNotValidJson) {
  TestRuntime rt;
  const std::filesystem::path dir = rt.dir() / "screens";
  std::filesystem::create_directories(dir);
  // The largest double is about 1.8e308, so 1e400 follows the JSON grammar but has no value to be
  // stored in.
  std::ofstream(dir / "big.json") << R"({"name": "x", "position": [1e400, 0]})";
  std::ofstream(dir / "main.json") << R"({"root": {"children": [{"include": "big.json"}]}})";
  std::ofstream(dir / "bad.json") << R"({"root": {"children": [{"name": "x", "rotation": 1e400}]}})";
  for (const auto& [file, message] : {std::pair{dir / "main.json", "included file 'big.json' is not valid JSON"},
                                      std::pair{dir / "bad.json", "bad.json: not valid JSON"}}) {
    try {
      loadScreen(rt.runtime(), file, 1, 1);
      ADD_FAILURE() << file << " loaded";
    } catch (const ScreenDataError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

// With count 2 the indices are 2147483647 and 2147483648. The second does not fit a 32-bit int, so
// the index put in place of {N} has to be computed in a wider type.
TEST(ScreenFaults, ARepeatMayStartAtTheLargestIndex) {
  TestRuntime rt;
  auto screen = loadScreenFromJson(
      rt.runtime(),
      json::parse(R"({"root": {"children": [{"name": "r_{N}", "repeat": {"count": 2, "from": 2147483647}}]}})"),
      "t.json", 1, 1);
  EXPECT_NE(screen->find("r_2147483647"), nullptr);
  EXPECT_NE(screen->find("r_2147483648"), nullptr);
}

}  // namespace
}  // namespace coinrig::runtime
