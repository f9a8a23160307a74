// How screen data follows the shape of the visible area: the shape of a window or a page,
// anchors, stretching, bleeding under the insets, a landscape placement of its own, hit
// padding, and the mistakes a layout rule can hold.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TestRuntime.h"
#include "coinrig/runtime/Geometry.h"
#include "coinrig/runtime/Scene.h"
#include "coinrig/runtime/Viewport.h"

namespace coinrig::runtime {
namespace {

using nlohmann::json;

constexpr float kNear = 0.01f;

void expectRect(const Rect& got, const Rect& want) {
  EXPECT_NEAR(got.x0, want.x0, kNear);
  EXPECT_NEAR(got.y0, want.y0, kNear);
  EXPECT_NEAR(got.x1, want.x1, kNear);
  EXPECT_NEAR(got.y1, want.y1, kNear);
}

TEST(ScreenShapeTest, TheCanvasTakesTheDevicesShapeWithinItsRange) {
  struct Case {
    float width, height;
    Vec2 canvas;
  };
  for (const Case& c : {Case{1080, 1920, {1080, 1920}},      // the reference, upright
                        Case{360, 740, {1080, 2220}},        // a small phone, 9:18.5
                        Case{412, 915, {1080, 2398.54f}},    // 9:20
                        Case{300, 800, {1080, 2520}},        // beyond 9:21: the height stops there
                        Case{600, 800, {1440, 1920}},        // wider than 9:16: extra width
                        Case{915, 412, {2398.54f, 1080}},    // a phone on its side
                        Case{1920, 1080, {1920, 1080}},
                        Case{900, 700, {1920, 1493.33f}},    // a landscape window, squarer than 16:9
                        Case{0, 0, {1080, 1920}}}) {         // nothing to go by: the reference
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const ScreenShape shape = ScreenShape::ofPixels(c.width, c.height);
    EXPECT_NEAR(shape.canvas.x, c.canvas.x, kNear);
    EXPECT_NEAR(shape.canvas.y, c.canvas.y, kNear);
    // Within the range the canvas fills the window: no bars.
    const Viewport v = Viewport::letterbox(static_cast<int>(c.width), static_cast<int>(c.height), shape.canvas);
    if (c.width > 0 && c.height * 9 <= c.width * 21 && c.width * 9 <= c.height * 21) {
      EXPECT_NEAR(v.offsetX, 0, 0.5f);
      EXPECT_NEAR(v.offsetY, 0, 0.5f);
    }
  }
}

TEST(ScreenShapeTest, InsetsBecomeUnitsAndBarsTakeTheirShare) {
  // 360 x 740 CSS px: a unit is a third of a pixel.
  const ScreenShape phone = ScreenShape::ofPixels(360, 740, {0, 0, 34, 47});
  EXPECT_NEAR(phone.safe.top, 141, kNear);
  EXPECT_NEAR(phone.safe.bottom, 102, kNear);
  EXPECT_EQ(phone.safe.left, 0);
  // Past 9:21 bars of 50 px come above and below: an inset of 47 lies inside the bar.
  const ScreenShape tall = ScreenShape::ofPixels(300, 800, {0, 0, 0, 47});
  EXPECT_EQ(tall.safe.top, 0);
}

class LayoutTest : public ::testing::Test {
 protected:
  Screen& load(const json& children) {
    screen = loadScreenFromJson(rt.runtime(), json{{"root", {{"children", children}}}}, "test.json", 1, 1);
    screen->applyLayout(shape);
    return *screen;
  }
  Rect rectOf(const char* name) {
    Element& e = *screen->find(name);
    return boundsOf(worldTransform(e), localRect(e));
  }

  TestRuntime rt;
  std::unique_ptr<Screen> screen;
  ScreenShape shape = ScreenShape::ofPixels(360, 740);  // 1080 x 2220: 300 units taller
};

json element(const char* name, json position, json size, json extra = json::object()) {
  json e{{"name", name}, {"position", position}, {"size", size}};
  e.update(extra);
  return e;
}

TEST_F(LayoutTest, AnchorsFollowTheirEdgesAndStretchingTakesTheGrowth) {
  json background = element("background", {0, 0}, {1080, 1920},
                            {{"pivot", {0, 0}}, {"anchor", "bottom left"}, {"stretch", {1, 1}}, {"bleed", true}});
  json list = element("list", {540, 300}, {1000, 400}, {{"pivot", {0.5, 0}}, {"anchor", "bottom"}, {"stretch", {0, 0.5}}});
  list["children"] = json::array({element("list_top", {0, 380}, {10, 10}, {{"anchor", "top"}}),
                      element("list_fixed", {0, 100}, {10, 10})});
  background["children"] = json::array({element("top_bar", {540, 1850}, {1080, 140}, {{"anchor", "top"}}),
                            element("middle", {540, 960}, {100, 100}, {{"anchor", "middle"}}),
                            element("stays", {540, 960}, {100, 100}), list,
                            element("group", {540, 960}, {0, 0}, {{"children", json::array({element("in_group", {0, 880}, {10, 10}, {{"anchor", "top"}})})}})});
  load(json::array({background}));

  expectRect(rectOf("background"), {0, 0, 1080, 2220});
  expectRect(rectOf("top_bar"), {0, 2080, 1080, 2220});  // 300 higher
  expectRect(rectOf("middle"), {490, 1060, 590, 1160});  // 150 higher
  expectRect(rectOf("stays"), {490, 910, 590, 1010});
  // Half the growth to the list, upward from its bottom; its children follow its top.
  expectRect(rectOf("list"), {40, 300, 1040, 850});
  expectRect(rectOf("list_top"), {535, 825, 545, 835});
  expectRect(rectOf("list_fixed"), {535, 395, 545, 405});
  // An element without rules passes its frame on: the top of the screen, 300 higher.
  expectRect(rectOf("in_group"), {535, 2135, 545, 2145});
}

TEST_F(LayoutTest, TheSafeAreaKeepsAnchoredElementsClearWhileABackgroundBleeds) {
  shape = ScreenShape::ofPixels(360, 740, {0, 0, 10, 20});  // 30 units at the bottom, 60 at the top
  json background = element("background", {0, 0}, {1080, 1920},
                            {{"pivot", {0, 0}}, {"anchor", "bottom left"}, {"stretch", {1, 1}}, {"bleed", true}});
  background["children"] = json::array({element("top_bar", {540, 1850}, {1080, 140}, {{"anchor", "top"}}),
                            element("bottom_bar", {540, 70}, {1080, 140}, {{"anchor", "bottom"}}),
                            element("full", {540, 960}, {1080, 1920}, {{"anchor", "middle"}, {"stretch", {0, 1}}})});
  load(json::array({background, element("loose", {540, 70}, {100, 140}, {{"anchor", "bottom"}})}));

  expectRect(rectOf("background"), {0, 0, 1080, 2220});
  expectRect(rectOf("top_bar"), {0, 2020, 1080, 2160});
  expectRect(rectOf("bottom_bar"), {0, 30, 1080, 170});
  expectRect(rectOf("full"), {0, 30, 1080, 2160});
  // At the top level the frame is the safe area too.
  expectRect(rectOf("loose"), {490, 30, 590, 170});
}

TEST_F(LayoutTest, ALandscapePlacementOfItsOwnAndBackAgainWhenTheShapeTurns) {
  json menu = element("menu", {540, 100}, {1080, 200},
                      {{"anchor", "bottom"},
                       {"landscape", {{"position", {1500, 540}}, {"size", {800, 1080}}, {"anchor", "right middle"}, {"stretch", {0, 1}}}}});
  load(json::array({menu, element("portrait_only", {540, 1800}, {100, 100}, {{"anchor", "top"}})}));
  expectRect(rectOf("menu"), {0, 0, 1080, 200});

  shape = ScreenShape::ofPixels(915, 412);  // 2398.5 x 1080
  screen->applyLayout(shape);
  const float extra = shape.canvas.x - 1920;
  expectRect(rectOf("menu"), {1100 + extra, 0, 1900 + extra, 1080});
  // Without a landscape placement an element keeps its own, against the landscape reference
  // (1920 x 1080, as high as the canvas: its top moved nowhere).
  expectRect(rectOf("portrait_only"), {490, 1750, 590, 1850});

  shape = ScreenShape{};
  screen->applyLayout(shape);
  expectRect(rectOf("menu"), {0, 0, 1080, 200});
}

TEST_F(LayoutTest, HitPaddingWidensWhatAFingerHitsAndTheVisibleHitArea) {
  json list = element("list", {540, 500}, {1080, 400}, {{"scroll", {{"content", "rows"}}}});
  list["children"] = json::array({element("rows", {0, 0}, {1080, 400},
                              {{"children", {element("row_in", {0, 100}, {1000, 100}, {{"tap", json::array({{{"hide", "$self"}}})}}),
                                             element("row_out", {0, 600}, {1000, 100}, {{"tap", json::array({{{"hide", "$self"}}})}})}}})});
  load(json::array({element("small", {100, 100}, {60, 40}, {{"hit", {40, 50}}, {"tap", json::array({{{"hide", "$self"}}})}}), list}));
  SceneWalk walk;
  const auto& items = walk.walk(screen->root());
  EXPECT_EQ(tapTargetOf(hitTest(items, {100 + 65, 100})), screen->find("small"));
  EXPECT_EQ(tapTargetOf(hitTest(items, {100, 100 + 69})), screen->find("small"));
  EXPECT_EQ(tapTargetOf(hitTest(items, {100 + 71, 100})), nullptr);
  Rect r;
  ASSERT_TRUE(visibleHitArea(items, *screen->find("small"), r));
  expectRect(r, {30, 30, 170, 170});
  ASSERT_TRUE(visibleHitArea(items, *screen->find("row_in"), r));
  expectRect(r, {40, 550, 1040, 650});
  // A row scrolled out of its list's view has no visible hit area, not a negative one.
  EXPECT_FALSE(visibleHitArea(items, *screen->find("row_out"), r));
}

TEST_F(LayoutTest, MistakesInLayoutRulesNameTheirPlace) {
  struct Case {
    json extra;
    const char* message;
  };
  for (const Case& c : {Case{{{"anchor", "up"}}, "unknown anchor 'up'"},
                        Case{{{"anchor", {0.5, 2}}}, "fractions go from 0 to 1"},
                        Case{{{"anchor", ""}}, "an empty anchor"},
                        Case{{{"stretch", {0, 1.5}}}, "'stretch' must be from 0 to 1"},
                        Case{{{"stretch", "all"}}, "'stretch' must be a number or [x, y]"},
                        Case{{{"hit", -5}}, "'hit' must be from 0 to 1000"},
                        Case{{{"bleed", 1}}, "bleed"},
                        Case{{{"landscape", {{"rotation", 90}}}}, "unknown key 'rotation'"},
                        Case{{{"landscape", {{"anchor", "sideways"}}}}, "landscape/anchor"}}) {
    SCOPED_TRACE(c.extra.dump());
    try {
      load(json::array({element("box", {0, 0}, {10, 10}, c.extra)}));
      ADD_FAILURE() << "loaded";
    } catch (const ScreenDataError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("(box)"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace coinrig::runtime
