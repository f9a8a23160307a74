// The dialog's sentences read from a file of the content: a good file is read whole, and every
// kind of bad reference fails the screen's load with the place and the reason.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "GameComponents.h"
#include "TestRuntime.h"
#include "coinrig/runtime/Inspect.h"

namespace coinrig::game {
namespace {

using nlohmann::json;

class SentenceScreen {
 public:
  // Resources and registry are filled in before load() makes the first runtime() call, which
  // constructs the Runtime from them. The dialog folder is created here because an ofstream does
  // not create missing directories.
  SentenceScreen() {
    rt.resources = runtime::Resources(rt.dir() / "content");
    std::filesystem::create_directories(rt.dir() / "content" / "dialog");
    registerComponents(rt.registry);
  }
  void writeContent(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // later load() reads it.
    std::ofstream(rt.dir() / "content" / name) << text;
  }
  // Loads a screen whose one Dialog takes `sentences`.
  void load(const json& sentences) {
    // The Dialog sits on the same element as the label it names in textDisplay. Being the first
    // entry of that element's components, it gives the path /components/0/fields/sentences that
    // the failure test looks for.
    const json screen = {{"root",
                          {{"children",
                            json::array({{{"name", "line"},
                                          {"label", {{"text", ""}}},
                                          {"components",
                                           json::array({{{"type", "Dialog"},
                                                         {"fields", {{"textDisplay", "line"},
                                                                     {"sentences", sentences}}}}})}}})}}}};
    const auto file = rt.dir() / "screen.json";
    std::ofstream(file) << screen.dump();
    rt.screens[1] = file;
    // A bad field makes this throw ScreenDataError, which passes through load() to the test.
    rt.runtime().loadScreen(1);
  }

  runtime::TestRuntime rt;
};

TEST(DialogSentences, AFileOfTheContentIsReadWhole) {
  SentenceScreen s;
  s.writeContent("dialog/intro.json", R"(["Hello.", "Caf\u00e9 time."])");
  s.load({{"file", "dialog/intro.json"}});
  runtime::Component* dialog = s.rt.runtime().screen()->findComponent("Dialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->type().field("sentences")->inspect(*dialog), runtime::Json::parse(R"(["Hello.", "Café time."])"));
}

TEST(DialogSentences, ABadReferenceFailsTheLoadWithItsReason) {
  struct Case {
    json sentences;
    const char* reason;
  };
  // Sentence numbers count from zero: in mixed.json "one" is sentence 0 and the null is sentence
  // 1. The file missing.json is deliberately absent from the files written below.
  const Case cases[] = {
      {{{"file", "../outside.json"}}, "'file' must name a file below the content folder: '../outside.json'"},
      {{{"file", "/etc/passwd"}}, "'file' must name a file below the content folder: '/etc/passwd'"},
      {{{"file", 3}}, "'file' must be a file name"},
      {{{"file", "dialog/missing.json"}}, "sentence file 'dialog/missing.json' cannot be read"},
      {{{"file", "dialog/broken.json"}}, "sentence file 'dialog/broken.json' is not valid JSON"},
      {{{"file", "dialog/object.json"}}, "expected a list of sentences in 'dialog/object.json'"},
      {{{"file", "dialog/mixed.json"}}, "sentence 1 in 'dialog/mixed.json' is not a text"},
      {{{"path", "dialog/intro.json"}}, "expected a list of sentences or {\"file\": ...}"},
      {json::array({"fine", 2}), "sentence 1 is not a text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentences.dump());
    // Each case gets its own directory and Runtime, so a failed load leaves nothing behind for the
    // next one.
    SentenceScreen s;
    s.writeContent("dialog/broken.json", "[\"unclosed");
    s.writeContent("dialog/object.json", R"({"sentences": []})");
    s.writeContent("dialog/mixed.json", R"(["one", null])");
    try {
      s.load(c.sentences);
      // Reached only when load() returns normally; it records the failure and lets the remaining
      // cases run.
      ADD_FAILURE() << "the screen loaded";
    } catch (const runtime::ScreenDataError& e) {
      const std::string message = e.what();
      // Both checks search for a substring, so the message may carry further text around the place
      // and the reason.
      EXPECT_NE(message.find("/components/0/fields/sentences"), std::string::npos) << message;
      EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace coinrig::game
