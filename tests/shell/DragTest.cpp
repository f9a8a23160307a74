// Drag panels through `coinrig script`: which axis follows the pointer under each lock, on a
// fixture screen with one panel per combination, and the task manager of the real screen.

#include <gtest/gtest.h>

#include "ShellScript.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

TEST(Drag, EachLockKeepsItsAxisAndNoLockKeepsThePanelStill) {
  // Every panel starts at (100, 100); the pointer goes from (100, 100) to (400, 700).
  struct Case {
    const char* panel;
    float x, y;
  };
  const Case cases[] = {{"drag_none", 100, 100}, {"drag_x", 100, 700}, {"drag_y", 400, 100},
                        // both: the sideways placement comes second and stays
                        {"drag_both", 400, 100}};
  ScriptHarness harness;
  Script script;
  std::vector<Printed> dropped, later;
  for (const Case& c : cases) {
    script.run(std::string("drag ") + c.panel + " 100 100 400 700");
    dropped.push_back(script.print(std::string("element ") + c.panel));
  }
  script.run("advance 1");
  for (const Case& c : cases) later.push_back(script.print(std::string("element ") + c.panel));
  ScriptOptions options;
  options.contentDir = shellFixtureContent();
  const auto result = harness.run("launch main\n" + script.text(), options);
  ASSERT_EQ(result.status, 0);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].panel);
    const json expected = json::array({cases[i].x, cases[i].y, 0});
    EXPECT_EQ(result[dropped[i]]["position"], expected);
    EXPECT_EQ(result[later[i]]["position"], expected);  // it stays where it was dropped
  }
}

TEST(Drag, TheTaskManagerMovesOnlyUpAndDown) {
  ScriptHarness harness;
  const auto result = harness.run("launch main\ndrag task_manager 540 380 200 900\nelement task_manager\n");
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result.out("element task_manager")["position"], json::parse("[540, 900, 0]"));
}

}  // namespace
}  // namespace coinrig::app
