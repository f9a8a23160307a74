#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>

#include "TestRuntime.h"
#include "coinrig/runtime/Resources.h"

namespace coinrig::runtime {
namespace {

using nlohmann::json;

// A component with one field of every kind the screen data can set.
class Probe : public Component {
 public:
  // The name the data uses for this type, both in "type" and in references such as "a/Probe" or
  // "b/Probe.hit".
  static constexpr std::string_view kTypeName = "Probe";
  template <class V>
  static void describe(V& v) {
    // State belongs to the component and not to the data: a screen that sets "calls" is refused as
    // "not authored".
    v.state("calls", &Probe::calls);
    // An authored field has to be present in the data, so leaving out "partner" is an error. An
    // empty array still counts as present, as the "buttons" of "b" show.
    v.authored("label", &Probe::label);
    v.authored("buttons", &Probe::buttons);
    v.authored("partner", &Probe::partner);
    // An optional field may be left out and then keeps the initialiser of its member, so the
    // defaults below are part of what the tests check.
    v.optional("speed", &Probe::speed);
    v.optional("count", &Probe::count);
    v.optional("title", &Probe::title);
    v.optional("marker", &Probe::marker);
    // The three operations cover the argument forms: none, an element and an integer. The
    // parameter type decides what "arg" may hold, so "seven" for setCount is refused at the load,
    // before any tap.
    v.op("hit", &Probe::hit);
    v.op("hitWith", &Probe::hitWith);
    v.op("setCount", &Probe::setCount);
  }
  void created() override { log().push_back("created " + element().name()); }
  void activate() override { log().push_back("activate " + element().name()); }
  void hit() { calls.push_back("hit"); }
  // The null test lets a call without an element be recorded instead of crashing the test.
  void hitWith(Element* e) { calls.push_back("hitWith " + (e ? e->name() : "null")); }
  void setCount(std::int32_t n) { count = n; }

  // One list shared by all Probes, because the order across components is what is being tested. It
  // outlives a single test, so the fixture empties it before each one.
  static std::vector<std::string>& log() {
    static std::vector<std::string> lines;
    return lines;
  }

  std::vector<std::string> calls;
  Label* label = nullptr;
  std::vector<Element*> buttons;
  Probe* partner = nullptr;
  // Data that gives no speed must leave exactly this value; the wiring test compares "b" with it.
  float speed = 0.04f;
  std::int32_t count = 0;
  std::string title = "untitled";
  Element* marker = nullptr;
};

// Has no fields and no operations; it serves as the component of the wrong type in references that
// must be refused.
class Other : public Component {
 public:
  static constexpr std::string_view kTypeName = "Other";
  template <class V>
  static void describe(V&) {}
};

// A narrow interface, a component that implements it and one that holds it.
class Pingable {
 public:
  // The name an error message prints for the wanted type, as in "is a Other, not a Pingable".
  static constexpr std::string_view kInterfaceName = "Pingable";
  virtual ~Pingable() = default;
  virtual int ping() const = 0;
};

// Pingable is the second base, so a pointer to it need not have the same address as the Component
// pointer. A field of the interface type has to be filled through a real conversion, which calling
// ping() through it brings to light.
class Pinged : public Component, public Pingable {
 public:
  static constexpr std::string_view kTypeName = "Pinged";
  template <class V>
  static void describe(V&) {}
  int ping() const override { return 42; }
};

class Holder : public Component {
 public:
  static constexpr std::string_view kTypeName = "Holder";
  template <class V>
  static void describe(V& v) {
    v.authored("target", &Holder::target);
  }
  Pingable* target = nullptr;
};

// The valid screen the other tests start from, parsed anew at each call so that a caller may edit
// its copy. The order of the children matters: edits and expected messages address them by index,
// with "title" at 0, "list" at 1, "a" at 2 and "b" at 3. The repeat gives row_0 to row_2 and
// price_0 to price_2, but three elements all called "icon".
json goodScreen() {
  return json::parse(R"({
    "root": {"children": [
      {"name": "title", "label": {"text": "Hello", "fontSize": 40}},
      {"name": "list", "children": [
        {"name": "row_{N}", "position": [0, 100], "repeat": {"count": 3, "step": [0, -50]},
         "children": [{"name": "icon"}, {"name": "price_{N}", "label": {"text": "{N}"}}],
         "tap": [{"call": "a/Probe.hitWith", "arg": "$self"}, {"call": "b/Probe.hit"}]}
      ]},
      {"name": "a", "components": [{"type": "Probe", "fields": {
        "label": "title", "buttons": ["row_{0..2}"], "partner": "b/Probe", "speed": 0.5,
        "title": "first", "marker": null}}]},
      {"name": "b", "components": [{"type": "Probe", "fields": {
        "label": "price_1", "buttons": [], "partner": "a/Probe"}}],
        "tap": [{"call": "b/Probe.setCount", "arg": 7}, {"hide": "title"}]}
    ]},
    "activationOrder": ["b/Probe"]
  })");
}

// Owns the runtime that the screens are loaded into. Screens are locals of the test bodies, so
// they are gone before rt is destroyed.
class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() {
    // Only these two types are known at first; a test that uses another component adds it to the
    // registry before its load.
    rt.registry.add<Probe>();
    rt.registry.add<Other>();
    Probe::log().clear();
  }
  // The name "test.json" is no file on disk; it only supplies the prefix of the error messages.
  std::unique_ptr<Screen> load(const json& data) {
    return loadScreenFromJson(rt.runtime(), data, "test.json", 1, 1);
  }
  // The load of `data` is refused with exactly `expected`.
  void expectRefused(const json& data, const std::string& expected) {
    // Only a ScreenDataError is caught here. An exception of another type leaves the function and
    // fails the test, so the kind of error is checked as well as its text.
    try {
      load(data);
      ADD_FAILURE() << "accepted: " << expected;
    } catch (const ScreenDataError& e) {
      EXPECT_EQ(std::string(e.what()), expected);
    }
  }
  TestRuntime rt;
};

TEST_F(ScreenTest, AGoodFileWiresFieldsReferencesAndBindings) {
  auto screen = load(goodScreen());
  auto* a = dynamic_cast<Probe*>(screen->findComponent("a/Probe"));
  auto* b = dynamic_cast<Probe*>(screen->findComponent("b/Probe"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->label, screen->find("title")->label());
  EXPECT_EQ(a->label->text(), "Hello");
  // The single entry "row_{0..2}" stands for three elements, since both ends of the range are
  // included.
  ASSERT_EQ(a->buttons.size(), 3u);
  EXPECT_EQ(a->buttons[2]->name(), "row_2");
  // The two components name each other, and "a" stands before "b" in the tree. Whichever is made
  // first, one reference points to a component that does not exist yet, so references can be
  // filled in only once both have been made.
  EXPECT_EQ(a->partner, b);
  EXPECT_EQ(b->partner, a);
  EXPECT_FLOAT_EQ(a->speed, 0.5f);
  EXPECT_FLOAT_EQ(b->speed, 0.04f);  // optional field keeps its initial value
  EXPECT_EQ(a->title, "first");
  // The label's text is "{N}", and in the copy numbered 1 it becomes "1".
  EXPECT_EQ(b->label->text(), "1");
  // The repeat stepped the positions and kept the children in order.
  EXPECT_FLOAT_EQ(screen->find("row_2")->localPosition().y, 0.0f);
  EXPECT_EQ(screen->find("row_1")->child(1)->name(), "price_1");
  // "icon" stands three times, so it cannot be looked up by name.
  EXPECT_EQ(screen->find("icon"), nullptr);
  EXPECT_TRUE(screen->nameIsAmbiguous("icon"));

  // "$self" stands for the tapped element, so a's probe records row_1, and the second call of the
  // same binding reaches b's probe.
  ASSERT_TRUE(screen->tap(*screen->find("row_1")));
  EXPECT_EQ(a->calls, (std::vector<std::string>{"hitWith row_1"}));
  EXPECT_EQ(b->calls, (std::vector<std::string>{"hit"}));
  // Runs both entries of b's binding: setCount with 7, then the hiding of "title" that the lines
  // below look for.
  ASSERT_TRUE(screen->tap(*screen->find("b")));
  EXPECT_EQ(b->count, 7);
  EXPECT_FALSE(screen->find("title")->activeSelf());
  // A hidden or unbound element takes no tap.
  screen->find("list")->setActive(false);
  // row_1 has a binding and was not hidden itself; its hidden parent "list" is enough to stop the
  // tap.
  EXPECT_FALSE(screen->tap(*screen->find("row_1")));
  EXPECT_FALSE(screen->tap(*screen->find("title")));
}

TEST_F(ScreenTest, AnInterfaceFieldTakesAnyComponentThatImplementsItAndPrintsItsType) {
  rt.registry.add<Pinged>();
  rt.registry.add<Holder>();
  // The braces follow nlohmann's rule for initialiser lists: a list made up solely of pairs that
  // begin with a string becomes an object, and other lists become arrays. The extra pair of braces
  // around each component is what makes "components" an array of one object.
  const auto screenWith = [](const char* target) {
    return json{{"root", {{"children", {{{"name", "p"}, {"components", {{{"type", "Pinged"}}}}},
                                         {{"name", "o"}, {"components", {{{"type", "Other"}}}}},
                                         {{"name", "h"}, {"components", {{{"type", "Holder"}, {"fields", {{"target", target}}}}}}}}}}}};
  };
  auto screen = load(screenWith("p/Pinged"));
  Component* holder = screen->findComponent("h/Holder");
  ASSERT_NE(holder, nullptr);
  const Pingable* target = static_cast<Holder*>(holder)->target;
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->ping(), 42);
  // Casts sideways from the interface to the component base, so that both pointers have the same
  // type and the comparison shows that the field refers to the very component found by name.
  EXPECT_EQ(dynamic_cast<const Component*>(target), screen->findComponent("p/Pinged"));
  // The printed value is the type of the component held, not the name of the interface the field
  // is declared with.
  EXPECT_EQ(holder->type().field("target")->inspect(*holder), "Pinged");
  try {
    load(screenWith("o/Other"));
    ADD_FAILURE() << "accepted a component that does not implement the interface";
  } catch (const ScreenDataError& e) {
    // The place gives the child's index and then its name in brackets. "Holder" is the third
    // child, hence 2(h).
    EXPECT_EQ(std::string(e.what()),
              "test.json: /root/children/2(h)/components/0/fields/target: 'o/Other' is a Other, not a Pingable");
  }
}

TEST_F(ScreenTest, ComponentsAreCreatedThenActivatedInTheOrderTheDataFixes) {
  auto screen = load(goodScreen());
  screen->notifyCreated();
  screen->activateAll();
  screen->activateAll();  // only once
  // Creation follows the tree, a before b. Activation takes the components listed in
  // "activationOrder" first, here b, and then the one left over. The second activateAll adds no
  // lines.
  EXPECT_EQ(Probe::log(),
            (std::vector<std::string>{"created a", "created b", "activate b", "activate a"}));
}

struct BadCase {
  const char* what;
  const char* patch;  // JSON merge patch applied to the good screen's component "a"
  const char* expected;
};

TEST_F(ScreenTest, EachKindOfMistakeIsAClearErrorWithThePlaceInTheFile) {
  const std::vector<std::pair<std::string, std::function<void(json&)>>> edits = {
      {"test.json: /root/children/2(a)/components/0: unknown component 'Nope'",
       [](json& d) { d["root"]["children"][2]["components"][0]["type"] = "Nope"; }},
      {"test.json: /root/children/2(a)/components/0: unknown field 'colour' of Probe",
       [](json& d) { d["root"]["children"][2]["components"][0]["fields"]["colour"] = 1; }},
      {"test.json: /root/children/2(a)/components/0: field 'calls' of Probe is not authored",
       [](json& d) { d["root"]["children"][2]["components"][0]["fields"]["calls"] = json::array(); }},
      {"test.json: /root/children/2(a)/components/0/fields/label: unknown element 'titel'",
       [](json& d) { d["root"]["children"][2]["components"][0]["fields"]["label"] = "titel"; }},
      {"test.json: /root/children/2(a)/components/0/fields/label: element 'list' has no text label",
       [](json& d) { d["root"]["children"][2]["components"][0]["fields"]["label"] = "list"; }},
      {"test.json: /root/children/2(a)/components/0/fields/speed: expected a number",
       [](json& d) { d["root"]["children"][2]["components"][0]["fields"]["speed"] = "fast"; }},
      {"test.json: /root/children/2(a)/components/0: missing authored field 'partner' of Probe",
       [](json& d) { d["root"]["children"][2]["components"][0]["fields"].erase("partner"); }},
      {"test.json: /root/children/2(a)/components/0/fields/partner: 'c/Other' is a Other, not a Probe",
       [](json& d) {
         d["root"]["children"].push_back(json{{"name", "c"}, {"components", {{{"type", "Other"}}}}});
         d["root"]["children"][2]["components"][0]["fields"]["partner"] = "c/Other";
       }},
      {"test.json: /root/children/2(a)/components/0/fields/buttons/1: element name 'icon' is not unique",
       [](json& d) { d["root"]["children"][2]["components"][0]["fields"]["buttons"] = {"title", "icon"}; }},
      {"test.json: /root/children/3(b)/tap/0/call: unknown operation 'explode' of Probe",
       [](json& d) { d["root"]["children"][3]["tap"][0]["call"] = "b/Probe.explode"; }},
      {"test.json: /root/children/3(b)/tap/0/arg: expected an integer",
       [](json& d) { d["root"]["children"][3]["tap"][0]["arg"] = "seven"; }},
      {"test.json: /root/children/3(b)/tap/1: this operation needs an 'arg'",
       [](json& d) { d["root"]["children"][3]["tap"][1] = {{"call", "a/Probe.hitWith"}}; }},
      {"test.json: /root/children/3(b)/tap/1/call: no single component 'Probe' on this screen",
       [](json& d) { d["root"]["children"][3]["tap"][1] = {{"call", "Probe.hit"}}; }},
      {"test.json: /root/children/0(title): unknown key 'colour'",
       [](json& d) { d["root"]["children"][0]["colour"] = "red"; }},
      {"test.json: /root/children/0(title): a control with 'closes' or 'key' needs a 'tap'",
       [](json& d) { d["root"]["children"][0]["closes"] = true; }},
      {"test.json: /root/children/3(b)/closes: unknown element 'nowhere'",
       [](json& d) { d["root"]["children"][3]["closes"] = "nowhere"; }},
      {"test.json: /root/children/3(b)/closes: expected true or the name of the panel it closes",
       [](json& d) { d["root"]["children"][3]["closes"] = 1; }},
      {R"(test.json: /root/children/3(b)/key: expected a key name ("1", "M", "Escape"))",
       [](json& d) { d["root"]["children"][3]["key"] = ""; }},
      {"test.json: /activationOrder: 'b/Probe' is listed twice",
       [](json& d) { d["activationOrder"] = {"b/Probe", "b/Probe"}; }},
  };
  for (const auto& [expected, edit] : edits) {
    json data = goodScreen();
    edit(data);
    expectRefused(data, expected);
  }
}

TEST_F(ScreenTest, DeclaredControlsKeepTheirPanelAndKeyInDrawingOrder) {
  json data = goodScreen();
  data["root"]["children"][3]["closes"] = "list";
  data["root"]["children"][3]["key"] = "Escape";
  data["root"]["children"].push_back({{"name", "x"}, {"closes", true}, {"tap", {{{"hide", "x"}}}}});
  data["root"]["children"].push_back({{"name", "y"}, {"closes", false}, {"key", "Q"}, {"tap", {{{"hide", "y"}}}}});
  auto screen = load(data);
  const auto& controls = screen->controls();
  ASSERT_EQ(controls.size(), 3u);
  EXPECT_EQ(controls[0].control, screen->find("b"));
  EXPECT_EQ(controls[0].panel, screen->find("list"));
  EXPECT_EQ(controls[0].key, "Escape");
  EXPECT_EQ(controls[1].panel, screen->find("x")) << "true: the control is its own panel";
  EXPECT_EQ(controls[1].key, "");
  EXPECT_EQ(controls[2].panel, nullptr);
  EXPECT_EQ(controls[2].key, "Q");
}

TEST_F(ScreenTest, AFileThatIsNotJsonOrMissingIsAnError) {
  const std::filesystem::path bad = rt.dir() / "bad.json";
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // the load reads it. The other tests write their files in the same way.
  std::ofstream(bad) << "{\"root\": ";
  EXPECT_THROW(loadScreen(rt.runtime(), bad, 1, 1), ScreenDataError);
  EXPECT_THROW(loadScreen(rt.runtime(), rt.dir() / "absent.json", 1, 1), ScreenDataError);
}

TEST_F(ScreenTest, IncludedPartFilesBecomeChildrenInPlaceWithTheirRepeats) {
  const std::filesystem::path dir = rt.dir() / "screens";
  std::filesystem::create_directories(dir / "parts");
  // A part may be an array, adding several children, or a single object, adding one. This part
  // lies in "parts" and still writes "parts/tail.json": includes are resolved from the main
  // screen's folder, not from that of the including file.
  std::ofstream(dir / "parts" / "rows.json")
      << R"([{"name": "row_{N}", "position": [0, 10], "label": {"text": "{TITLE}"},
              "repeat": {"count": 2, "step": [0, 5], "values": {"TITLE": ["first", 2]}}},
             {"include": "parts/tail.json"}])";
  std::ofstream(dir / "parts" / "tail.json") << R"({"name": "tail", "label": {"text": "end"}})";
  std::ofstream(dir / "main.json")
      << R"({"root": {"children": [{"name": "head"}, {"include": "parts/rows.json"}, {"name": "last"}]}})";
  auto screen = loadScreen(rt.runtime(), dir / "main.json", 1, 1);
  std::vector<std::string> names;
  for (const Element* child : screen->root().children()) names.push_back(child->name());
  // The part's elements take the place of the include entry, between "head" and "last", with the
  // repeat already spread out.
  EXPECT_EQ(names, (std::vector<std::string>{"head", "row_0", "row_1", "tail", "last"}));
  // The step is added once per copy number: 10 + 1 * 5 = 15.
  EXPECT_FLOAT_EQ(screen->find("row_1")->localPosition().y, 15);
  EXPECT_EQ(screen->find("tail")->label()->text(), "end");
  EXPECT_EQ(screen->find("row_0")->label()->text(), "first");
  // The second value of TITLE is the number 2, which is put into the text as "2".
  EXPECT_EQ(screen->find("row_1")->label()->text(), "2");
}

// A copy's tokens reach every string it holds: its children, the components and taps they
// carry, parts included inside it, and the texts of a repeat nested in it.
TEST_F(ScreenTest, ACopysTokensReachEveryStringInsideIt) {
  const std::filesystem::path dir = rt.dir() / "screens";
  std::filesystem::create_directories(dir);
  // The inner repeat names its variable C, so it does not clash with the R of the row around it.
  // Both tokens appear in the same name, giving cell_0_0 to cell_1_1.
  std::ofstream(dir / "cell.json") << R"({"name": "cell_{R}_{C}", "label": {"text": "{TITLE} {C}"},
                                         "repeat": {"count": 2, "var": "C", "step": [5, 0]}})";
  std::ofstream(dir / "main.json") << R"({"root": {"children": [
      {"name": "row_{R}", "position": [10, 100], "label": {"text": "row {R}"},
       "repeat": {"count": 2, "var": "R", "step": [0, -40], "values": {"TITLE": ["a", "b"]}},
       "components": [{"type": "Probe", "fields": {"label": "row_{R}", "buttons": ["cell_{R}_{0..1}"],
                                                   "partner": "row_0/Probe", "marker": "cell_{R}_1"}}],
       "tap": [{"call": "row_{R}/Probe.hitWith", "arg": "cell_{R}_0"}],
       "children": [{"include": "cell.json"}]}]}})";
  auto screen = loadScreen(rt.runtime(), dir / "main.json", 1, 1);
  // The second row stands at 100 + 1 * -40 = 60.
  EXPECT_FLOAT_EQ(screen->find("row_1")->localPosition().y, 60);
  EXPECT_EQ(screen->find("row_1")->label()->text(), "row 1");
  // TITLE comes from the outer repeat, where row 1 has "b", and C from the inner one: "b 1".
  EXPECT_EQ(screen->find("cell_1_1")->label()->text(), "b 1");
  // The cell gives no position of its own, so its x is the step alone: 0 + 1 * 5.
  EXPECT_FLOAT_EQ(screen->find("cell_1_1")->localPosition().x, 5);
  EXPECT_EQ(screen->find("cell_1_1")->parent(), screen->find("row_1"));
  auto* probe = dynamic_cast<Probe*>(screen->findComponent("row_1/Probe"));
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->label, screen->find("row_1")->label());
  // R is replaced by 1 and the range in the same string is spread out, so "cell_{R}_{0..1}" yields
  // cell_1_0 and cell_1_1.
  EXPECT_EQ(probe->buttons, (std::vector<Element*>{screen->find("cell_1_0"), screen->find("cell_1_1")}));
  EXPECT_EQ(probe->marker, screen->find("cell_1_1"));
  EXPECT_EQ(probe->partner, screen->findComponent("row_0/Probe"));
  screen->tap(*screen->find("row_1"));
  // Both the component to call, "row_{R}/Probe", and the argument "cell_{R}_0" had their token
  // replaced, so the tap on row 1 reaches row 1's own probe with row 1's own cell.
  EXPECT_EQ(probe->calls, std::vector<std::string>{"hitWith cell_1_0"});
}

// The parts of a copy (label, image, animation, sound) are read from the repeated element
// string by string; a mistake in one names the copy it was found in.
TEST_F(ScreenTest, ACopysPartsTakeItsTokensAndNameItInMistakes) {
  const std::filesystem::path pictures = rt.dir() / "content" / "pictures" / "p";
  std::filesystem::create_directories(pictures);
  // The pictures have to exist under the names "p/0" and "p/1", but their content is not a real
  // image: nothing here decodes them. One of each extension shows that the data need not tell
  // which it is.
  for (const char* file : {"0.svg", "1.png"}) std::ofstream(pictures / file) << "x";
  rt.resources = Resources(rt.dir() / "content");
  // `align` becomes the alignment of the second copy only; the first is "left". A bad word passed
  // here is therefore a mistake that only row_1 has.
  auto row = [](const std::string& align) {
    return json::parse(R"({"root": {"children": [{"name": "row_{N}",
        "label": {"text": "{T} {N}", "align": "{A}", "fontSize": 30},
        "image": {"picture": "p/{N}", "color": [1, 0, 0]},
        "animation": {"clip": "fan_{N}", "index": 2}, "sound": {"clip": "buy_{T}", "loop": true},
        "repeat": {"count": 2, "values": {"T": ["x", "y"], "A": ["left", ")" + align + R"("]}}}]}})");
  };
  auto screen = load(row("right"));
  const Element* second = screen->find("row_1");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->label()->text(), "y 1");
  EXPECT_EQ(second->label()->align(), "right");
  EXPECT_EQ(screen->find("row_0")->label()->align(), "left");
  EXPECT_EQ(second->image()->picture(), "p/1");
  // Three numbers in the data give an opaque colour: the fourth component becomes 1.
  EXPECT_EQ(second->image()->color(), (Color{1, 0, 0, 1}));
  EXPECT_EQ(second->animation()->clip(), "fan_1");
  EXPECT_EQ(second->animation()->index(), 2);
  EXPECT_EQ(second->sound()->clip(), "buy_y");
  EXPECT_TRUE(second->sound()->loop());

  // The place counts copies, not entries in the file: the data has one child, yet the mistake in
  // its second copy is at children/1(row_1). The "{N}" cases show that a token leaves a string
  // behind, "0" and not 0, so it cannot supply a font size or a coordinate.
  const std::vector<std::pair<json, std::string>> mistakes = {
      {row("middle"), "test.json: /root/children/1(row_1)/label: align must be left, center or right"},
      {json::parse(R"({"root": {"children": [{"name": "r_{N}", "label": {"fontSize": "{N}"},
                      "repeat": {"count": 1}}]}})"),
       "test.json: /root/children/0(r_0)/label/fontSize: expected a number"},
      {json::parse(R"({"root": {"children": [{"name": "r_{N}", "image": {"picture": "p/{N}", "shade": 1},
                      "repeat": {"count": 1}}]}})"),
       "test.json: /root/children/0(r_0)/image: unknown key 'shade'"},
      {json::parse(R"({"root": {"children": [{"name": "r_{N}", "size": [0, "{N}"],
                      "repeat": {"count": 1}}]}})"),
       "test.json: /root/children/0(r_0)/size: expected a number"},
  };
  for (const auto& [data, expected] : mistakes) expectRefused(data, expected);
}

// The picture catalogue: every .svg and .png below content/pictures, by its path without
// the extension; other files, hidden files with no name before the extension and linked
// folders are not pictures.
// The setting is kept between reads, so each way it can change must reach the next read:
// a value set in play, another type under the key, and the file read again under the game.
TEST(MotionSetting, FollowsEveryChangeOfThePreference) {
  TestRuntime rt;
  const MotionPreference& motion = rt.runtime().motion();
  EXPECT_FALSE(motion.reduced());
  rt.prefs.setInt(MotionPreference::kKey, 1);
  EXPECT_TRUE(motion.reduced());
  rt.prefs.setString(MotionPreference::kKey, "1");
  EXPECT_FALSE(motion.reduced()) << "a text is not the setting";
  rt.prefs.setInt(MotionPreference::kKey, 1);
  EXPECT_TRUE(motion.reduced());
  std::ofstream(rt.dir() / "prefs.json") << R"({"reducedMotion": 0})";
  rt.prefs.reload();
  EXPECT_FALSE(motion.reduced());
}

// The picture catalogue: every .svg and .png below content/pictures, by its path without
// the extension; other files, hidden files with no name before the extension and linked
// folders are not pictures.
TEST(PictureCatalogue, ListsThePicturesBelowTheFolderByPath) {
  TestRuntime rt;
  const std::filesystem::path root = rt.dir() / "content" / "pictures";
  std::filesystem::create_directories(root / "gpus" / "old");
  // The names try the edges of the rule. Only the last extension is taken off, so "a.b.svg" is
  // listed as "a.b"; "shot.svg.bak" ends in the wrong one; and ".svg" is, to std::filesystem, a
  // name without an extension.
  for (const auto& file : {root / "case.svg", root / "gpus" / "gpu1.png", root / "gpus" / "old" / "gpu0.svg",
                           root / "gpus" / "a.b.svg", root / "notes.txt", root / ".svg", root / "shot.svg.bak"})
    std::ofstream(file) << "x";
  // A link to a file counts as a picture under its own name, whereas the linked folder on the next
  // line is not entered, so "linked/gpu1" must stay unknown while "gpus/gpu1" is found.
  std::filesystem::create_symlink(root / "case.svg", root / "alias.svg");
  std::filesystem::create_directory_symlink(root / "gpus", root / "linked");
  const Resources resources(rt.dir() / "content");
  for (const char* name : {"case", "gpus/gpu1", "gpus/old/gpu0", "gpus/a.b", "alias"})
    EXPECT_TRUE(resources.hasPicture(name)) << name;
  for (const char* name : {"notes", "notes.txt", "", ".svg", "shot.svg", "linked/gpu1", "case.svg", "gpus"})
    EXPECT_FALSE(resources.hasPicture(name)) << name;
  // The catalogue name has no extension, and the returned path has it back.
  EXPECT_EQ(resources.pictureFile("gpus/gpu1"), root / "gpus" / "gpu1.png");
  // A content folder that does not exist gives an empty catalogue and no exception.
  EXPECT_FALSE(Resources(rt.dir() / "nowhere").hasPicture("case"));
}

TEST_F(ScreenTest, AnIncludeThatIsMissingBadOrLeavesTheFolderIsAnErrorNamingIt) {
  const std::filesystem::path dir = rt.dir() / "screens";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "broken.json") << R"([{"name": "x", "colour": 1}])";
  // A readable and valid part, so its refusal can come only from where it lies and not from a
  // failed read.
  std::ofstream(rt.dir() / "outside.json") << R"({"name": "outside"})";
  struct Case {
    // Raw JSON text with its own quotes, so that a case can also put a number where a file name
    // belongs.
    std::string include;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"\"absent.json\"", "included file 'absent.json' cannot be read"},
      {"\"../outside.json\"", "must name a file below the screen's folder"},
      {"\"/etc/passwd\"", "must name a file below the screen's folder"},
      {"3", "'include' must be a file name"},
      {"\"broken.json\"", "[broken.json](x): unknown key 'colour'"},
  };
  for (const auto& c : cases) {
    // Opening the file again empties it, so each case replaces the screen of the one before.
    std::ofstream(dir / "main.json") << R"({"root": {"children": [{"include": )" << c.include << "}]}}";
    try {
      loadScreen(rt.runtime(), dir / "main.json", 1, 1);
      ADD_FAILURE() << c.include << " loaded";
    } catch (const ScreenDataError& e) {
      // Looks for a part of the message only, because the text before it depends on the case.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.include << ": " << e.what();
    }
  }
}

// The part includes itself directly. The load has to end with an error the caller can catch, not
// go on until the stack is used up.
TEST_F(ScreenTest, AFileThatIncludesItselfStopsWithAnError) {
  const std::filesystem::path dir = rt.dir() / "screens";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "loop.json") << R"({"include": "loop.json"})";
  std::ofstream(dir / "main.json") << R"({"root": {"children": [{"include": "loop.json"}]}})";
  EXPECT_THROW(loadScreen(rt.runtime(), dir / "main.json", 1, 1), ScreenDataError);
}

TEST_F(ScreenTest, ElementsMapLocalLayoutToWorldPositionsThroughTheHierarchy) {
  auto screen = load(json::parse(R"({"root": {"children": [
    {"name": "panel", "position": [100, 200], "scale": [2, 2], "rotation": 90, "children": [
      {"name": "dot", "position": [10, 0]}]}]}})"));
  Element& dot = *screen->find("dot");
  // The panel scales (10, 0) to (20, 0), turns it by 90 degrees to (0, 20) and moves it by (100,
  // 200), which gives (100, 220).
  EXPECT_NEAR(dot.position().x, 100, 1e-4);
  EXPECT_NEAR(dot.position().y, 220, 1e-4);
  // Setting a world position runs the same steps backwards: (50, 200) less (100, 200) is (-50, 0),
  // turned back it is (0, 50), and halved it is (0, 25).
  dot.setPosition({50, 200, 0});
  EXPECT_NEAR(dot.localPosition().x, 0, 1e-4);
  EXPECT_NEAR(dot.localPosition().y, 25, 1e-4);
  // Re-parenting keeps the local layout.
  dot.setParent(&screen->root());
  // The local (0, 25) is kept, and the root adds nothing to it, so the world y falls from 200 to
  // 25.
  EXPECT_NEAR(dot.position().y, 25, 1e-4);
  dot.destroy();
  // The element can still be asked after destroy(), and it has already left its parent's children:
  // only "panel" remains below the root.
  EXPECT_TRUE(dot.destroyed());
  EXPECT_FALSE(dot.shown());
  EXPECT_TRUE(screen->root().children().size() == 1);
}

// A screen's elements and names kept in stores sized as they grow: every name found, both
// while loading and afterwards, and a name given twice (at the load or later) ambiguous.
TEST_F(ScreenTest, EveryNameIsFoundAndARepeatedOneIsAmbiguousBeforeAndAfterTheLoad) {
  auto screen = load(json::parse(R"({"root": {"children": [
    {"name": "row_{N}", "repeat": {"count": 700}, "children": [{"name": "icon"}, {"name": "price_{N}"}]},
    {"name": "late_5"}]}})"));
  // The root, 700 rows with an icon and a price each, and the single "late_5": 2102 elements.
  EXPECT_EQ(screen->elementCount(), 1u + 700 * 3 + 1);
  for (int i = 0; i < 700; ++i) {
    const std::string n = std::to_string(i);
    const Element* row = screen->find("row_" + n);
    ASSERT_NE(row, nullptr) << n;
    EXPECT_EQ(row->name(), "row_" + n);
    ASSERT_EQ(row->children().size(), 2u);
    EXPECT_EQ(screen->find("price_" + n), row->child(1));
  }
  EXPECT_TRUE(screen->nameIsAmbiguous("icon"));
  EXPECT_EQ(screen->find("absent"), nullptr);
  EXPECT_FALSE(screen->nameIsAmbiguous("absent"));
  // An empty name finds nothing, even though the root was given no name in this data.
  EXPECT_EQ(screen->find(""), nullptr);
  // Made after the load, as a graph makes its points: the index grows past its first size.
  std::vector<Element*> late;
  // Keeps the address of each new element while thousands more are made; the lookups below compare
  // against these pointers, so an element that moved would show up.
  for (int i = 0; i < 3000; ++i) late.push_back(&screen->createElement("late_" + std::to_string(i), &screen->root()));
  for (int i = 0; i < 3000; ++i) {
    // The load already made a "late_5", so the sixth element of this loop is its double and the
    // name can no longer be looked up.
    if (i == 5) continue;
    EXPECT_EQ(screen->find("late_" + std::to_string(i)), late[static_cast<std::size_t>(i)]) << i;
  }
  EXPECT_TRUE(screen->nameIsAmbiguous("late_5"));
  EXPECT_EQ(screen->find("row_699")->name(), "row_699");  // an element made early has not moved
}

// A tap's calls run in order even when one of them binds so many more taps that the calls
// are moved.
class Rebinder : public Component {
 public:
  static constexpr std::string_view kTypeName = "Rebinder";
  template <class V>
  static void describe(V& v) {
    v.op("rebind", &Rebinder::rebind);
    v.op("count", &Rebinder::count);
  }
  void rebind() {
    // Adds 1500 calls while the screen is in the middle of running this element's own tap, enough
    // to make a growing store move its contents. Whoever runs the calls must not hold a pointer or
    // reference into that store across a call.
    for (int i = 0; i < 500; ++i) element().screen().addTapBinding(element(), std::vector<BoundCall>(3));
  }
  void count() { ++counted; }
  int counted = 0;
};

TEST_F(ScreenTest, ATapRunsAllItsCallsWhenOneOfThemBindsMoreTaps) {
  rt.registry.add<Rebinder>();
  // "Rebinder.count" names no element, which is allowed because the screen has a single component
  // of that type.
  auto screen = load(json::parse(R"({"root": {"children": [
    {"name": "r", "components": [{"type": "Rebinder"}], "label": {},
     "tap": [{"call": "Rebinder.count"}, {"call": "Rebinder.rebind"}, {"call": "Rebinder.count"}, {"hide": "r"}]},
    {"name": "s", "tap": [{"call": "Rebinder.count"}]}]}})"));
  auto* rebinder = dynamic_cast<Rebinder*>(screen->findComponent("Rebinder"));
  ASSERT_NE(rebinder, nullptr);
  Element& r = *screen->find("r");
  ASSERT_TRUE(screen->tap(r));
  // One count comes before the rebind and one after it, so 2 shows that the calls behind it still
  // ran. The hidden element shows the same for the last entry.
  EXPECT_EQ(rebinder->counted, 2);
  EXPECT_FALSE(r.activeSelf());
  // The binding of another element must also have survived the growth; its call brings the count
  // to 3.
  ASSERT_TRUE(screen->tap(*screen->find("s")));
  EXPECT_EQ(rebinder->counted, 3);
}

TEST_F(ScreenTest, TheTreeRevisionMovesWithEveryChangeOfWhatIsShownAndOnlyThen) {
  std::filesystem::create_directories(rt.dir() / "content/pictures/ui");
  for (const char* name : {"a.png", "b.png"}) std::ofstream(rt.dir() / "content/pictures/ui" / name) << "x";
  rt.resources = Resources(rt.dir() / "content");
  auto screen = load(json::parse(R"({"root": {"children": [
    {"name": "panel", "children": [{"name": "dot", "image": {}}]}, {"name": "other"}]}})"));
  Element& panel = *screen->find("panel");
  Element& dot = *screen->find("dot");
  Element& other = *screen->find("other");
  Image& image = *dot.image();
  struct Step {
    const char* what;
    std::function<void()> change;
    // Whether the revision has to differ after the change; how far it moves is left open.
    bool moves;
  };
  // The steps build on each other, so their order matters. "hide again" needs the panel hidden
  // already, and the first missing picture moves the revision because it empties an image that
  // showed "ui/b", while the second finds it empty and changes nothing.
  const std::vector<Step> steps = {
      {"hide", [&] { panel.setActive(false); }, true},
      {"hide again", [&] { panel.setActive(false); }, false},
      {"show", [&] { panel.setActive(true); }, true},
      {"a picture", [&] { image.setPicture("ui/a"); }, true},
      {"the same picture", [&] { image.setPicture("ui/a"); }, false},
      {"another picture", [&] { image.setPicture("ui/b"); }, true},
      {"a missing picture", [&] { image.setPicture("ui/none"); }, true},
      {"a missing picture on an empty image", [&] { image.setPicture("ui/none"); }, false},
      {"the same parent", [&] { dot.setParent(&panel); }, false},
      {"another parent", [&] { dot.setParent(&other); }, true},
      {"a move and a colour", [&] {
         // Position and colour do not count towards the revision, so code that watches it for
         // changes will not learn of these two.
         dot.setLocalPosition({5, 5, 0});
         image.setColor({1, 0, 0, 1});
       }, false},
      {"destroyed", [&] { dot.destroy(); }, true},
  };
  for (const Step& step : steps) {
    const std::uint64_t before = screen->treeRevision();
    step.change();
    EXPECT_EQ(screen->treeRevision() != before, step.moves) << step.what;
  }
}

}  // namespace
}  // namespace coinrig::runtime

namespace coinrig::runtime {
namespace {

class Caller : public Component {
 public:
  static constexpr std::string_view kTypeName = "Caller";
  template <class V>
  static void describe(V&) {}
  // The callback writes to the caller's `hits` by reference, so that variable has to outlive each
  // copy of the returned function. whileAlive ties the call to this component's lifetime.
  std::function<void(int)> callback(int& hits) {
    return whileAlive([&hits](int n) { hits += n; });
  }
};

TEST(ComponentLifetime, ServiceCallbacksDoNothingOnceTheirComponentHasEnded) {
  TestRuntime rt;
  rt.registry.add<Caller>();
  int hits = 0;
  // Declared outside the block below so that the callback outlives the screen, as a service's late
  // answer would.
  std::function<void(int)> pending;
  {
    auto screen = loadScreenFromJson(
        rt.runtime(), nlohmann::json::parse(R"({"root": {"components": [{"type": "Caller"}]}})"),
        "t.json", 1, 1);
    pending = screen->componentsOf<Caller>().front()->callback(hits);
    // With the component alive the call goes through and hits becomes 2.
    pending(2);
  }
  // The screen and its component ended with the block, so this call must neither fail nor count;
  // had it still worked, hits would be 7.
  pending(5);
  EXPECT_EQ(hits, 2);
}

// A repeat over a table makes one copy a row, each column a token; a table that is missing,
// malformed or of another length than the repeat is refused at load, naming the file and row.
class TableScreenTest : public ::testing::Test {
 protected:
  TableScreenTest() {
    std::filesystem::create_directories(content() / "catalogues");
    rt.resources = Resources(content());
  }
  std::filesystem::path content() const { return rt.dir() / "content"; }
  void table(const std::string& text) { std::ofstream(content() / "catalogues" / "parts.json") << text; }
  std::unique_ptr<Screen> load(const std::string& repeat) {
    const json data = json::parse(R"({"root": {"children": [{"name": "part_{N}", "label": {"text": "{name} {price}"},
                                       "repeat": )" + repeat + "}]}}");
    return loadScreenFromJson(rt.runtime(), data, "test.json", 1, 1);
  }
  TestRuntime rt;
};

TEST_F(TableScreenTest, EachRowIsACopyWithItsColumnsAsTokens) {
  table(R"({"columns": {"name": "text", "price": "number"},
            "rows": [{"name": "fan", "price": 75}, {"name": "pump", "price": 1.5}]})");
  auto screen = load(R"({"table": "parts"})");
  EXPECT_EQ(screen->find("part_0")->label()->text(), "fan 75");
  EXPECT_EQ(screen->find("part_1")->label()->text(), "pump 1.5");
  EXPECT_EQ(screen->find("part_2"), nullptr);
  const Table& parts = rt.runtime().tables().get("parts");
  EXPECT_EQ(parts.texts("name"), (std::vector<std::string>{"fan", "pump"}));
  EXPECT_EQ(parts.numbers("price"), (std::vector<double>{75, 1.5}));
  EXPECT_THROW(parts.numbers("name"), ScreenDataError);
  EXPECT_THROW(parts.texts("weight"), ScreenDataError);
}

TEST_F(TableScreenTest, ABadTableIsRefusedNamingTheFileAndTheRow) {
  struct Case {
    std::string table;   // the file's text, or empty for no file
    std::string repeat;
    std::string message;
  };
  const std::string two = R"({"columns": {"name": "text", "price": "number"}, "rows": [{"name": "a", "price": 1}, {"name": "b", "price": 2}]})";
  const std::vector<Case> cases = {
      {"", R"({"table": "parts"})", "parts.json: cannot be read"},
      {two, R"({"table": "../parts"})", "a table's name must be a plain file name"},
      {"{", R"({"table": "parts"})", "parts.json: not valid JSON"},
      {R"({"rows": []})", R"({"table": "parts"})", "must be an object of \"columns\" and \"rows\""},
      {R"({"columns": {"name": "colour"}, "rows": []})", R"({"table": "parts"})", "column 'name' must be \"text\" or \"number\""},
      {R"({"columns": {"name": "text", "price": "number"}, "rows": [{"name": "a", "price": "1"}]})", R"({"table": "parts"})",
       "row 1: 'price' must be a number"},
      {R"({"columns": {"name": "text", "price": "number"}, "rows": [{"name": "a", "price": 1}, {"name": "b"}]})",
       R"({"table": "parts"})", "row 2 must hold exactly the declared columns"},
      {two, R"({"table": "parts", "count": 3})", "'repeat' count 3 is not the 2 rows of"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(content() / "catalogues" / "parts.json");
    if (!c.table.empty()) table(c.table);
    TestRuntime fresh;  // tables are read once a runtime
    std::filesystem::create_directories(fresh.dir() / "content" / "catalogues");
    std::filesystem::copy(content() / "catalogues", fresh.dir() / "content" / "catalogues",
                          std::filesystem::copy_options::recursive);
    fresh.resources = Resources(fresh.dir() / "content");
    const json data = json::parse(R"({"root": {"children": [{"name": "part_{N}", "repeat": )" + c.repeat + "}]}}");
    try {
      loadScreenFromJson(fresh.runtime(), data, "test.json", 1, 1);
      ADD_FAILURE() << c.repeat << " loaded with " << c.table;
    } catch (const ScreenDataError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.table << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace coinrig::runtime
