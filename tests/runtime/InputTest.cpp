// Where elements land and what the pointer hits: placement through the hierarchy, scroll
// views, the letterbox, taps against drags, reachability, and the dispatch frontends call.

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "TestRuntime.h"
#include "coinrig/runtime/Input.h"
#include "coinrig/runtime/PointerInput.h"
#include "coinrig/runtime/Scene.h"
#include "coinrig/runtime/Viewport.h"

namespace coinrig::runtime {
namespace {

using nlohmann::json;

// Records what a drag does to its element.
class DragProbe : public Component, public DragHandler {
 public:
  static constexpr std::string_view kTypeName = "DragProbe";
  template <class V>
  static void describe(V&) {}
  void dragBegin(Vec2 p) override { events.push_back({'b', p}); }
  void dragMove(Vec2 p) override { events.push_back({'m', p}); }
  void dragEnd(Vec2 p) override { events.push_back({'e', p}); }
  std::vector<std::pair<char, Vec2>> events;
};

class SceneTest : public ::testing::Test {
 protected:
  Screen& load(const json& root) {
    rt.registry.add<DragProbe>();
    screen = loadScreenFromJson(rt.runtime(), json{{"root", root}}, "test.json", 1, 1);
    return *screen;
  }
  Element& at(const char* name) { return *screen->find(name); }
  const std::vector<DrawItem>& walk() { return sceneWalk.walk(screen->root()); }

  TestRuntime rt;
  std::unique_ptr<Screen> screen;
  SceneWalk sceneWalk;
};

json box(const char* name, json position, json size, json extra = json::object()) {
  json e{{"name", name}, {"position", position}, {"size", size}, {"image", {{"color", {1, 1, 1, 1}}}}};
  e.update(extra);
  return e;
}

TEST_F(SceneTest, PlacementFollowsPositionRotationScaleAndPivotThroughTheHierarchy) {
  json parent = box("parent", {500, 500}, {200, 100}, {{"rotation", 90}, {"scale", {2, 2}}});
  parent["children"] = json::array({box("child", {50, 0}, {20, 10})});
  load({{"children", {parent, box("corner", {0, 0}, {100, 50}, {{"pivot", {0, 0}}})}}});

  // The child sits 50 along the parent's x axis, which points up after the turn, doubled.
  const Rect child = boundsOf(worldTransform(at("child")), localRect(at("child")));
  EXPECT_NEAR(child.centre().x, 500, 1e-3);
  EXPECT_NEAR(child.centre().y, 600, 1e-3);
  EXPECT_NEAR(child.width(), 20, 1e-3);   // its 10 high side, doubled and turned
  EXPECT_NEAR(child.height(), 40, 1e-3);
  // The runtime's own idea of the position agrees.
  EXPECT_NEAR(at("child").position().x, 500, 1e-3);
  EXPECT_NEAR(at("child").position().y, 600, 1e-3);

  EXPECT_EQ(boundsOf(worldTransform(at("corner")), localRect(at("corner"))), (Rect{0, 0, 100, 50}));
}

TEST_F(SceneTest, DrawOrderIsTreeOrderAndHiddenBranchesAreLeftOut) {
  json a = box("a", {100, 100}, {50, 50});
  a["children"] = json::array({box("a1", {0, 0}, {10, 10}), box("a2", {0, 0}, {10, 10}, {{"active", false}})});
  a["children"][1]["children"] = json::array({box("under_hidden", {0, 0}, {5, 5})});
  load({{"children", {a, box("b", {100, 100}, {50, 50})}}});

  std::vector<std::string> names;
  for (const DrawItem& item : walk()) names.push_back(item.element->name());
  EXPECT_EQ(names, (std::vector<std::string>{"", "a", "a1", "b"}));
  // The last drawn is on top: b covers a where they overlap.
  EXPECT_EQ(hitTest(walk(), {100, 100}), &at("b"));
}

TEST_F(SceneTest, ScrollViewMovesItsContentAndClipsItToItsRectangle) {
  json content = json{{"name", "content"}, {"position", {0, -300}}, {"size", {200, 800}}};
  content["children"] = json::array({box("row0", {0, 350}, {200, 100}, {{"tap", {{{"show", "row0"}}}}}),
                                     box("row5", {0, -150}, {200, 100}, {{"tap", {{{"show", "row0"}}}}})});
  json view = json{{"name", "view"}, {"position", {500, 500}}, {"size", {200, 200}},
                   {"scroll", {{"content", "content"}}}, {"children", {content}}};
  load({{"children", {view}}});
  ScrollView& scroll = *at("view").scrollView();
  EXPECT_FLOAT_EQ(maxScroll(scroll), 600);

  EXPECT_EQ(hitTest(walk(), {500, 550}), &at("row0"));
  // Row 5 lies below the view: drawn, but clipped away, so the pointer misses it.
  EXPECT_EQ(hitTest(walk(), {500, 50}), nullptr);

  scrollBy(scroll, 500);
  EXPECT_EQ(hitTest(walk(), {500, 550}), &at("row5"));
  scrollBy(scroll, 10000);
  EXPECT_FLOAT_EQ(scroll.offset, 600);
  scrollBy(scroll, -10000);
  EXPECT_FLOAT_EQ(scroll.offset, 0);
}

TEST_F(SceneTest, FaintHighlightsLetThePointerThroughPanelsDoNot) {
  auto over = [](const char* name, float alpha) {
    return box(name, {500, 500}, {300, 300}, {{"image", {{"color", {1, 0.8, 0.2, alpha}}}}});
  };
  load({{"children", {box("button", {500, 500}, {100, 100}, {{"tap", {{{"hide", "button"}}}}}),
                      over("highlight", 0.35f), box("label", {500, 500}, {300, 300}, {{"image", {{"enabled", false}}}})}}});
  EXPECT_EQ(hitTest(walk(), {500, 500}), &at("button"));
  at("highlight").image()->setColor({0, 0, 0, 0.95f});
  EXPECT_EQ(hitTest(walk(), {500, 500}), &at("highlight"));
  at("highlight").image()->setColor({0, 0, 0, 0});
  at("highlight").image()->setPicture("anything");  // no such picture: stays empty
  EXPECT_EQ(hitTest(walk(), {500, 500}), &at("button"));
}

TEST_F(SceneTest, PressAndReleaseTapsButAMoveBeyondTheThresholdDrags) {
  json panel = box("panel", {500, 500}, {400, 400}, {{"components", {{{"type", "DragProbe"}}}}});
  panel["children"] = json::array({box("button", {0, 0}, {100, 100}, {{"tap", {{{"hide", "target"}}}}})});
  load({{"children", {panel, box("target", {900, 900}, {10, 10})}}});
  auto& probe = *at("panel").getComponent<DragProbe>();
  PointerInput pointer;

  // A wobble inside the threshold is still a tap.
  pointer.press(walk(), {500, 500});
  pointer.move({510, 505});
  pointer.release(*screen, {510, 505});
  EXPECT_FALSE(at("target").activeSelf());
  EXPECT_TRUE(probe.events.empty());

  at("target").setActive(true);
  pointer.press(walk(), {500, 500});
  pointer.move({500, 560});
  pointer.move({500, 600});
  pointer.release(*screen, {500, 620});
  EXPECT_TRUE(at("target").activeSelf()) << "a drag must not tap";
  ASSERT_GE(probe.events.size(), 3u);
  EXPECT_EQ(probe.events.front().first, 'b');
  EXPECT_EQ(probe.events.back().first, 'e');
  EXPECT_FLOAT_EQ(probe.events.back().second.y, 620);

  // Pressing where nothing is bound does nothing at all.
  probe.events.clear();
  pointer.press(walk(), {50, 50});
  pointer.release(*screen, {50, 50});
  EXPECT_TRUE(probe.events.empty());
}

TEST(ViewportTest, LetterboxKeepsThePortraitCanvasAndMapsPointsBothWays) {
  struct Case {
    int width, height;
    float scale, offsetX, offsetY;
  };
  for (const Case& c : {Case{540, 960, 0.5f, 0, 0}, Case{1000, 960, 0.5f, 230, 0},
                        Case{540, 1200, 0.5f, 0, 120}, Case{1080, 1920, 1, 0, 0}}) {
    const Viewport v = Viewport::letterbox(c.width, c.height);
    EXPECT_FLOAT_EQ(v.scale, c.scale) << c.width << "x" << c.height;
    EXPECT_FLOAT_EQ(v.offsetX, c.offsetX);
    EXPECT_FLOAT_EQ(v.offsetY, c.offsetY);
    // y up in interface units, y down in pixels: the top left corner is pixel (offset).
    const Vec2 topLeft = v.toPixels({0, 1920});
    EXPECT_FLOAT_EQ(topLeft.x, c.offsetX);
    EXPECT_FLOAT_EQ(topLeft.y, c.offsetY);
    const Vec2 back = v.toInterface(v.toPixels({123, 456}));
    EXPECT_NEAR(back.x, 123, 1e-3);
    EXPECT_NEAR(back.y, 456, 1e-3);
  }
}

// The dispatch a frontend calls, on screens the runtime itself loads.
class DispatchTest : public ::testing::Test {
 protected:
  void show(const json& root) {
    std::ofstream(rt.dir() / "screen.json") << json{{"root", root}}.dump();
    rt.runtime().loadScreen(1);
  }
  Element& at(const char* name) { return *rt.runtime().screen()->find(name); }

  TestRuntime rt;
  // The runtime keeps the screen files it is made with: name the one file first.
  bool named = (rt.screens[1] = rt.dir() / "screen.json", true);
  InputDispatch input{rt.runtime()};
};

TEST_F(DispatchTest, AFingerTapsOnlyWhatShowsOnTopAndTheCanvasEndsAtItsEdges) {
  show({{"children", {box("button", {500, 500}, {200, 200}, {{"tap", {{{"hide", "target"}}}}}),
                      box("panel", {550, 500}, {100, 300}), box("target", {900, 900}, {10, 10}),
                      box("edge", {1080, 1000}, {200, 200}, {{"tap", {{{"hide", "target"}}}}})}}});
  input.pointerDown({560, 500});  // under the panel
  input.pointerUp({560, 500});
  EXPECT_TRUE(at("target").activeSelf());
  input.pointerDown({420, 500});
  input.pointerUp({420, 500});
  EXPECT_FALSE(at("target").activeSelf());

  // Half of `edge` hangs past the canvas: a press beside the canvas reaches nothing.
  at("target").setActive(true);
  input.pointerDown({1120, 1000});
  input.pointerUp({1120, 1000});
  EXPECT_TRUE(at("target").activeSelf());
  input.pointerDown({1050, 1000});
  input.pointerUp({1050, 1000});
  EXPECT_FALSE(at("target").activeSelf());
}

TEST_F(DispatchTest, APressOnAScreenThatWasReplacedIsForgotten) {
  const json screen{{"children", {box("button", {500, 500}, {200, 200}, {{"tap", {{{"hide", "button"}}}}})}}};
  show(screen);
  input.pointerDown({500, 500});
  EXPECT_TRUE(input.pressed());
  show(screen);
  EXPECT_FALSE(input.pressed());
  input.pointerUp({500, 500});
  EXPECT_TRUE(at("button").activeSelf());
}

TEST_F(DispatchTest, DragsScrollTheListUnderTheFingerAndTheWheelScrollsItToo) {
  json content = json{{"name", "content"}, {"position", {0, -300}}, {"size", {200, 800}}};
  content["children"] = json::array({box("row0", {0, 350}, {200, 100}, {{"tap", {{{"hide", "row0"}}}}})});
  show({{"children", {json{{"name", "view"}, {"position", {500, 500}}, {"size", {200, 200}},
                           {"image", {{"color", {1, 1, 1, 1}}}},
                           {"scroll", {{"content", "content"}}}, {"children", {content}}}}}});
  ScrollView& view = *at("view").scrollView();
  // A press on a row that moves on becomes a scroll and no tap.
  input.pointerDown({500, 550});
  for (int y = 560; y <= 700; y += 20) input.pointerMove({500, static_cast<float>(y)});
  input.pointerUp({500, 700});
  // The list follows the finger from where it was pressed, threshold included.
  EXPECT_FLOAT_EQ(view.offset, 150);
  EXPECT_TRUE(at("row0").activeSelf());
  input.wheel({500, 500}, 1);
  EXPECT_FLOAT_EQ(view.offset, 150 - PointerInput::kWheelStep);
  input.wheel({100, 100}, -1);  // beside the list
  EXPECT_FLOAT_EQ(view.offset, 150 - PointerInput::kWheelStep);
}

TEST_F(DispatchTest, ReachTellsTouchableOffScreenAndCoveredApart) {
  json content = json{{"name", "content"}, {"position", {0, -300}}, {"size", {200, 800}}};
  content["children"] = json::array({box("row0", {0, 350}, {200, 100}, {{"tap", {{{"hide", "row0"}}}}}),
                                     box("row5", {0, -150}, {200, 100}, {{"tap", {{{"hide", "row5"}}}}})});
  const json tap{{"tap", {{{"hide", "panel"}}}}};
  show({{"children", {json{{"name", "view"}, {"position", {500, 500}}, {"size", {200, 200}},
                           {"scroll", {{"content", "content"}}}, {"children", {content}}},
                      box("beyond", {1200, 500}, {100, 100}, tap),
                      box("half", {500, 1500}, {200, 100}, tap), box("panel", {450, 1500}, {100, 300}),
                      box("under", {500, 1000}, {100, 100}, tap), box("lid", {500, 1000}, {300, 300})}}});
  auto kind = [&](const char* name) { return input.reach(at(name)).kind; };
  using Kind = TouchReach::Kind;
  EXPECT_EQ(kind("row0"), Kind::Touchable);
  EXPECT_EQ(kind("row5"), Kind::OffScreen);  // scrolled out of its list
  EXPECT_EQ(kind("beyond"), Kind::OffScreen);
  EXPECT_EQ(kind("under"), Kind::Covered);
  EXPECT_EQ(input.reach(at("under")).cover, &at("lid"));
  // Half under a panel: the uncovered half is found, and a touch there taps it.
  const TouchReach half = input.reach(at("half"));
  ASSERT_EQ(half.kind, Kind::Touchable);
  EXPECT_GT(half.point.x, 500);
  input.pointerDown(half.point);
  input.pointerUp(half.point);
  EXPECT_FALSE(at("panel").activeSelf());
}

}  // namespace
}  // namespace coinrig::runtime
