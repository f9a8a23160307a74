// The screen as assistive technology and the keyboard see it: which controls, in which
// order, with which words; the focus through lists and panels; and a description that moves
// only when what it says changed.

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "TestRuntime.h"
#include "coinrig/runtime/Access.h"

namespace coinrig::runtime {
namespace {

using nlohmann::json;

// Builds a small screen as JSON, loads it into a test runtime and checks the list of controls that
// AccessView makes from it. A walk over the element tree feeds the view, which then holds the
// controls with their labels and rectangles, the open dialogs, the focus and a version number. The
// view is refreshed only by an update, so a test changes the screen or the focus, updates, and
// then reads the results. Pressing acts on the focused control and runs its tap actions, which can
// open or close the panel.
json box(const char* name, json position, json size, json extra = json::object()) {
  json e{{"name", name}, {"position", position}, {"size", size}, {"image", {{"color", {0.2, 0.2, 0.2, 1}}}}};
  e.update(extra);
  return e;
}
json text(const char* name, const char* words, json position = {0, 0}) {
  return {{"name", name}, {"position", position}, {"size", {150, 40}}, {"label", {{"text", words}}}};
}

// Positions are centres relative to the parent, with y growing upwards. The texts have no tap, so
// they are not controls themselves but supply the words for the control that holds them.
json testScreen() {
  json topB = box("top_b", {700, 1800}, {200, 100}, {{"tap", {{{"show", "note"}}}}});
  topB["children"] = json::array({text("top_b_text", "Buy"), text("top_b_price", "5", {0, -30})});
  json amount = box("amount", {300, 1500}, {200, 100}, {{"tap", {{{"show", "note"}}}}});
  amount["children"] = json::array({text("amount_text", "x10")});
  json rows = json::array();
  // Row N sits at 450 - 110 * N inside the content, whose centre is at 800 - 350 = 450 on the
  // canvas. Row 0 is therefore centred at 900, inside the list's 650 to 950, and row 7 at 130, far
  // below it.
  json row = box("row_{N}", {0, 450}, {380, 100},
                 {{"repeat", {{"count", 8}, {"step", {0, -110}}}}, {"tap", {{{"hide", "note"}}}}});
  row["children"] = json::array({text("row_{N}_name", "Row {N}")});
  json content{{"name", "content"}, {"position", {0, -350}}, {"size", {400, 1000}}, {"children", json::array({row})}};
  json list = box("list", {540, 800}, {400, 300}, {{"scroll", {{"content", "content"}}}});
  list["children"] = json::array({content});
  // Starts hidden and is as large as the canvas, so opening it covers every other control.
  json panel = box("panel", {540, 960}, {1080, 1920}, {{"active", false}});
  panel["children"] = json::array({text("panel_title", "SETTINGS", {0, 600}), text("panel_note", "Sound and motion", {0, 500}),
                       box("panel_close", {400, 800}, {100, 100}, {{"tap", {{{"hide", "panel"}}}}})});
  // The names replace or wrap a control's own words, with {} standing for them; the labels match
  // the end of a text element's name, so top_b_price is read as "price 5".
  return {
      {"root",
       {{"children",
         {text("balance", "12.5", {540, 1880}), text("note", "", {540, 100}),
          box("top_a", {200, 1810}, {200, 100}, {{"tap", {{{"show", "panel"}}}}}), topB, amount, list, panel}}}},
      {"access",
       {{"names", {{"top_a", "Settings"}, {"amount", "Amount {}"}}},
        {"labels", {{"_price", "price {}"}}},
        {"dialogs", {"panel"}},
        {"status", json::array({"balance"})}}}};
}

class AccessTest : public ::testing::Test {
 protected:
  // The screen file, named before the runtime is made (it takes the list then).
  bool prepare() {
    const auto file = rt.dir() / "screen.json";
    std::ofstream(file) << testScreen().dump();
    rt.screens[1] = file;
    return true;
  }
  void SetUp() override { rt.runtime().loadScreen(1); }
  Screen& screen() { return *rt.runtime().screen(); }
  // Returns whether the description changed, not whether the controls were rebuilt.
  bool update() { return view.update(walk.walk(screen().root())); }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const AccessControl& c : view.controls()) out.push_back(c.element->name());
    return out;
  }
  int indexOf(const std::string& name) {
    for (std::size_t i = 0; i < view.controls().size(); ++i)
      if (view.controls()[i].element->name() == name) return static_cast<int>(i);
    return -1;
  }
  // A missing name gives -1, which becomes a huge index, so at() throws instead of reading outside
  // the list.
  const AccessControl& control(const std::string& name) { return view.controls().at(static_cast<std::size_t>(indexOf(name))); }

  TestRuntime rt;
  // Members are initialised in the order they are declared, so this has to stay after rt and
  // before view: the screen file must be registered before view's initialiser first asks for the
  // runtime.
  bool prepared_ = prepare();
  AccessView view{rt.runtime()};
  SceneWalk walk;
};

TEST_F(AccessTest, ControlsReadTopToBottomThenLeftToRightWithTheDataWords) {
  ASSERT_TRUE(update());
  EXPECT_EQ(names(), (std::vector<std::string>{"top_a", "top_b", "amount", "row_0", "row_1", "row_2", "row_3", "row_4",
                                               "row_5", "row_6", "row_7"}));
  EXPECT_EQ(control("top_a").label, "Settings");  // a name from the data, no texts of its own
  EXPECT_EQ(control("top_b").label, "Buy, price 5");  // its texts, one read by its name's end
  EXPECT_EQ(control("amount").label, "Amount x10");  // the data's name around its texts
  EXPECT_EQ(control("row_2").label, "Row 2");
  // Rows scrolled out of the list are read in the list's order, with no place on the canvas.
  EXPECT_FALSE(control("row_0").rect.empty());
  EXPECT_TRUE(control("row_7").rect.empty());
  EXPECT_EQ(view.statusJson(), R"({"balance":"12.5"})");
  const json described = json::parse(view.json());
  EXPECT_EQ(described["controls"][1]["label"], "Buy, price 5");
  EXPECT_EQ(described["focus"], -1);
}

TEST_F(AccessTest, TheDescriptionMovesOnlyWhenWhatItSaysChanged) {
  ASSERT_TRUE(update());
  const auto version = view.version();
  EXPECT_FALSE(update());
  // The balance is no control's text: the controls are built again, but say the same.
  screen().find("balance")->label()->setText("13.0");
  EXPECT_FALSE(update());
  EXPECT_EQ(view.version(), version);
  screen().find("top_b_price")->label()->setText("50");
  EXPECT_TRUE(update());
  EXPECT_EQ(view.version(), version + 1);
  EXPECT_EQ(control("top_b").label, "Buy, price 50");
  // Scrolling moves the rows.
  screen().find("list")->scrollView()->offset = 200;
  // An offset of 200 lifts row 4 from 460 to 660, which puts part of it inside the list.
  EXPECT_TRUE(update());
  EXPECT_FALSE(control("row_4").rect.empty());
}

TEST_F(AccessTest, TabGoesRoundAndARowScrollsIntoViewWhenFocused) {
  update();
  view.focusNext(false);
  EXPECT_EQ(view.focus(), 0);
  view.focusNext(true);
  // True steps backwards, so going back from the first control wraps to the last of the eleven.
  EXPECT_EQ(view.focus(), static_cast<int>(view.controls().size()) - 1);
  view.focusNext(false);
  EXPECT_EQ(view.focus(), 0);
  EXPECT_FALSE(view.focusRect().empty());

  view.setFocus(indexOf("row_7"));
  // Focusing the row scrolls the list, and its rectangle is only current after this update.
  update();
  const Rect row = control("row_7").rect;
  const Rect list = boundsOf(worldTransform(*screen().find("list")), localRect(*screen().find("list")));
  ASSERT_FALSE(row.empty());
  EXPECT_GE(row.y0, list.y0 - 0.01f);
  EXPECT_LE(row.y1, list.y1 + 0.01f);
  EXPECT_EQ(view.focusRect(), row);
  // Pressing runs its tap.
  ASSERT_TRUE(screen().find("note")->activeSelf());
  EXPECT_TRUE(view.press());
  EXPECT_FALSE(screen().find("note")->activeSelf());
}

TEST_F(AccessTest, APanelTakesTheFocusAndGivesItBackAndHidesWhatItCovers) {
  update();
  // The focus has to be on a control before the panel opens, since that is where it must return on
  // closing.
  view.setFocus(indexOf("top_a"));
  ASSERT_TRUE(view.press());  // shows the panel
  ASSERT_TRUE(update());
  ASSERT_EQ(view.dialogs().size(), 1u);
  EXPECT_EQ(view.dialogs()[0].title, "SETTINGS");
  EXPECT_EQ(view.dialogs()[0].text, "Sound and motion");
  // It covers the canvas: only its own control is left.
  EXPECT_EQ(names(), std::vector<std::string>{"panel_close"});
  EXPECT_EQ(view.controls()[0].dialog, 0);
  EXPECT_EQ(view.focus(), 0);
  ASSERT_TRUE(view.press());  // closes it
  ASSERT_TRUE(update());
  EXPECT_TRUE(view.dialogs().empty());
  // Checked before the cast below, where -1 would turn into an index far out of range.
  ASSERT_GE(view.focus(), 0);
  EXPECT_EQ(view.controls()[static_cast<std::size_t>(view.focus())].element->name(), "top_a");
}

TEST_F(AccessTest, WithoutFocusAPanelLeavesTheFocusAlone) {
  update();
  // Activating the element directly opens the panel without a press, so no control has the focus
  // beforehand.
  screen().find("panel")->setActive(true);  // a finger's tap opened it
  ASSERT_TRUE(update());
  EXPECT_EQ(view.focus(), -1);
  EXPECT_TRUE(view.focusRect().empty());
}

TEST(AccessScreenData, MistakesNameTheirPlace) {
  const std::vector<std::pair<json, std::string>> cases = {
      {{{"dialogs", json::array({"nowhere"})}}, "test.json: /access/dialogs: unknown element 'nowhere'"},
      {{{"names", {{"a", 3}}}}, "test.json: /access/names: 'a': expected a text"},
      {{{"names", {{"ghost", "Ghost"}}}}, "test.json: /access/names: unknown element 'ghost'"},
      {{{"colours", json::object()}}, "test.json: /access: unknown key 'colours'"},
      {{{"status", "a"}}, "test.json: /access/status: expected an array of element names"},
  };
  for (const auto& [access, expected] : cases) {
    TestRuntime rt;
    // The screen has the single element "a", so "ghost" and "nowhere" are unknown, while the
    // number given for "a" gets as far as the type check.
    const json data{{"root", {{"children", {{{"name", "a"}}}}}}, {"access", access}};
    try {
      loadScreenFromJson(rt.runtime(), data, "test.json", 1, 1);
      ADD_FAILURE() << "accepted " << access.dump();
    } catch (const ScreenDataError& e) {
      EXPECT_EQ(std::string(e.what()), expected);
    }
  }
}

}  // namespace
}  // namespace coinrig::runtime
