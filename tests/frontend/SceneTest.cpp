// Where elements land and what the pointer hits: placement through the hierarchy, scroll
// views, the letterbox, taps against drags, and the clip files.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <vector>

#include "TestRuntime.h"
#include "coinrig/frontend/Clips.h"
#include "coinrig/frontend/PointerInput.h"
#include "coinrig/frontend/Renderer.h"
#include "coinrig/frontend/Scene.h"
#include "coinrig/frontend/Viewport.h"

namespace coinrig::frontend {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Records what a drag does to its element.
class DragProbe : public runtime::Component, public runtime::DragHandler {
 public:
  // The name by which a screen's "components" entry asks for this type.
  static constexpr std::string_view kTypeName = "DragProbe";
  // Empty because the probe has no fields to fill from the JSON.
  template <class V>
  static void describe(V&) {}
  void dragBegin(Vec2 p) override { events.push_back({'b', p}); }
  void dragMove(Vec2 p) override { events.push_back({'m', p}); }
  void dragEnd(Vec2 p) override { events.push_back({'e', p}); }
  // Kept in order of arrival as a letter (b, m or e) with its point; a test clears the list itself
  // before it starts a new gesture.
  std::vector<std::pair<char, Vec2>> events;
};

// Builds a screen from a JSON root without a Renderer, so placement and hit testing are checked as
// plain numbers. walk() goes through the tree anew at each call, so a scroll, colour or visibility
// change made between two hit tests counts in the second.
class SceneTest : public ::testing::Test {
 protected:
  runtime::Screen& load(const json& root) {
    // Registered before the load, since the JSON may name the type.
    rt.registry.add<DragProbe>();
    screen = runtime::loadScreenFromJson(rt.runtime(), json{{"root", root}}, "test.json", 1, 1);
    return *screen;
  }
  runtime::Element& at(const char* name) { return *screen->find(name); }
  const std::vector<DrawItem>& walk() { return sceneWalk.walk(screen->root()); }

  runtime::TestRuntime rt;
  std::unique_ptr<runtime::Screen> screen;
  SceneWalk sceneWalk;
};

// A white, opaque box centred on its position. The extras replace whole top-level keys and are not
// merged into them: an extra "image" drops the white colour completely.
json box(const char* name, json position, json size, json extra = json::object()) {
  json e{{"name", name}, {"position", position}, {"size", size}, {"image", {{"color", {1, 1, 1, 1}}}}};
  e.update(extra);
  return e;
}

TEST_F(SceneTest, PlacementFollowsPositionRotationScaleAndPivotThroughTheHierarchy) {
  // Child x 50 doubled is 100, and the quarter turn points it upwards, which puts the child's
  // centre at (500, 600).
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

  // With its pivot at (0, 0) the box extends right and up from its position instead of around it.
  // Nothing turns it, so the comparison can be exact.
  EXPECT_EQ(boundsOf(worldTransform(at("corner")), localRect(at("corner"))), (Rect{0, 0, 100, 50}));
}

TEST_F(SceneTest, DrawOrderIsTreeOrderAndHiddenBranchesAreLeftOut) {
  json a = box("a", {100, 100}, {50, 50});
  // a2 is switched off while the element below it is not, so leaving both out shows that hiding
  // applies to the whole branch.
  a["children"] = json::array({box("a1", {0, 0}, {10, 10}), box("a2", {0, 0}, {10, 10}, {{"active", false}})});
  a["children"][1]["children"] = json::array({box("under_hidden", {0, 0}, {5, 5})});
  load({{"children", {a, box("b", {100, 100}, {50, 50})}}});

  std::vector<std::string> names;
  for (const DrawItem& item : walk()) names.push_back(item.element->name());
  // The empty name is the root: it gets an entry although it has neither a name nor an image.
  EXPECT_EQ(names, (std::vector<std::string>{"", "a", "a1", "b"}));
  // The last drawn is on top: b covers a where they overlap.
  EXPECT_EQ(hitTest(walk(), {100, 100}), &at("b"));
}

TEST_F(SceneTest, ScrollViewMovesItsContentAndClipsItToItsRectangle) {
  // The content's centre is at 500 - 300 = 200. With a height of 800 its top is at 600, level with
  // the top of the view.
  json content = json{{"name", "content"}, {"position", {0, -300}}, {"size", {200, 800}}};
  // Before scrolling, row0 is centred at 200 + 350 = 550, inside the view's 400 to 600, and row5
  // at 200 - 150 = 50, far below it.
  content["children"] = json::array({box("row0", {0, 350}, {200, 100}, {{"tap", {{{"show", "row0"}}}}}),
                                     box("row5", {0, -150}, {200, 100}, {{"tap", {{{"show", "row0"}}}}})});
  json view = json{{"name", "view"}, {"position", {500, 500}}, {"size", {200, 200}},
                   {"scroll", {{"content", "content"}}}, {"children", {content}}};
  load({{"children", {view}}});
  runtime::ScrollView& scroll = *at("view").scrollView();
  // Content height less view height: 800 - 200.
  EXPECT_FLOAT_EQ(maxScroll(scroll), 600);

  EXPECT_EQ(hitTest(walk(), {500, 550}), &at("row0"));
  // Row 5 lies below the view: drawn, but clipped away, so the pointer misses it.
  EXPECT_EQ(hitTest(walk(), {500, 50}), nullptr);

  // A positive amount moves the content up: row5 goes from 50 to 550, where row0 was.
  scrollBy(scroll, 500);
  EXPECT_EQ(hitTest(walk(), {500, 550}), &at("row5"));
  // Steps far past both ends must stop at the limits, 600 and then 0.
  scrollBy(scroll, 10000);
  EXPECT_FLOAT_EQ(scroll.offset, 600);
  scrollBy(scroll, -10000);
  EXPECT_FLOAT_EQ(scroll.offset, 0);
}

TEST_F(SceneTest, FaintHighlightsLetThePointerThroughPanelsDoNot) {
  auto over = [](const char* name, float alpha) {
    return box(name, {500, 500}, {300, 300}, {{"image", {{"color", {1, 0.8, 0.2, alpha}}}}});
  };
  // The highlight and the label both come after the button and cover it, so they would take the
  // hit if order alone decided. The label's image is disabled, which makes it no obstacle.
  load({{"children", {box("button", {500, 500}, {100, 100}, {{"tap", {{{"hide", "button"}}}}}),
                      over("highlight", 0.35f), box("label", {500, 500}, {300, 300}, {{"image", {{"enabled", false}}}})}}});
  EXPECT_EQ(hitTest(walk(), {500, 500}), &at("button"));
  // Nearly opaque, the same element now blocks the button. The test fixes only that the limit lies
  // somewhere between 0.35 and 0.95.
  at("highlight").image()->setColor({0, 0, 0, 0.95f});
  EXPECT_EQ(hitTest(walk(), {500, 500}), &at("highlight"));
  at("highlight").image()->setColor({0, 0, 0, 0});
  at("highlight").image()->setPicture("anything");  // no such picture: stays empty
  EXPECT_EQ(hitTest(walk(), {500, 500}), &at("button"));
}

TEST_F(SceneTest, PressAndReleaseTapsButAMoveBeyondTheThresholdDrags) {
  json panel = box("panel", {500, 500}, {400, 400}, {{"components", {{{"type", "DragProbe"}}}}});
  // The button lies inside the panel that holds the probe, so one press can become either the
  // button's tap or the panel's drag. The tap hides "target", whose state then tells whether a tap
  // happened.
  panel["children"] = json::array({box("button", {0, 0}, {100, 100}, {{"tap", {{{"hide", "target"}}}}})});
  load({{"children", {panel, box("target", {900, 900}, {10, 10})}}});
  auto& probe = *at("panel").getComponent<DragProbe>();
  PointerInput pointer;

  // A wobble inside the threshold is still a tap.
  pointer.press(walk(), {500, 500});
  // About 11 units from the press.
  pointer.move({510, 505});
  pointer.release(*screen, {510, 505});
  EXPECT_FALSE(at("target").activeSelf());
  EXPECT_TRUE(probe.events.empty());

  // The first tap hid it, so it has to be shown again before it can tell anything about the second
  // gesture.
  at("target").setActive(true);
  pointer.press(walk(), {500, 500});
  // 60 units from the press, which is past the threshold and starts the drag.
  pointer.move({500, 560});
  pointer.move({500, 600});
  pointer.release(*screen, {500, 620});
  EXPECT_TRUE(at("target").activeSelf()) << "a drag must not tap";
  // At the least a begin, one move and an end.
  ASSERT_GE(probe.events.size(), 3u);
  EXPECT_EQ(probe.events.front().first, 'b');
  EXPECT_EQ(probe.events.back().first, 'e');
  // The release came at 620 and the last move at 600, so the end must carry the point of the
  // release itself.
  EXPECT_FLOAT_EQ(probe.events.back().second.y, 620);

  // Pressing where nothing is bound does nothing at all.
  probe.events.clear();
  // The panel covers 300 to 700, so this press falls on the bare root.
  pointer.press(walk(), {50, 50});
  pointer.release(*screen, {50, 50});
  EXPECT_TRUE(probe.events.empty());
}

TEST(ViewportTest, LetterboxKeepsThePortraitCanvasAndMapsPointsBothWays) {
  struct Case {
    int width, height;
    float scale, offsetX, offsetY;
  };
  // The smaller of the two ratios sets the scale, and the spare room is split evenly. For 1000x960
  // that is 960 / 1920 = 0.5, so the canvas is 540 wide and (1000 - 540) / 2 = 230 remains on each
  // side. For 540x1200 the canvas is 960 high, which leaves 120 above and below.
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
    // Going to pixels and back must return the same point, give or take float rounding.
    const Vec2 back = v.toInterface(v.toPixels({123, 456}));
    EXPECT_NEAR(back.x, 123, 1e-3);
    EXPECT_NEAR(back.y, 456, 1e-3);
  }
}

TEST(RasterSizeTest, PictureSizesComeInFewSteps) {
  // Nothing goes below 8 pixels, not even zero or negative sizes.
  EXPECT_EQ(quantisedPixels(0), 8);
  EXPECT_EQ(quantisedPixels(-5), 8);
  EXPECT_EQ(quantisedPixels(100), 104);  // steps of 8 between 64 and 128
  EXPECT_EQ(quantisedPixels(104), 104);
  EXPECT_EQ(quantisedPixels(513), 576);  // steps of 64 between 512 and 1024
  // Sizes are capped at 4096, however large the request.
  EXPECT_EQ(quantisedPixels(1e9f), 4096);
  // A picture growing by one pixel a frame from 100 to 400 is rasterised a few dozen times.
  int sizes = 0, last = 0;
  // Counts how often the size changes across 301 requests; last starts at 0, so the first size is
  // counted as well.
  for (int p = 100; p <= 400; ++p) {
    if (quantisedPixels(static_cast<float>(p)) != last) ++sizes;
    last = quantisedPixels(static_cast<float>(p));
  }
  EXPECT_LE(sizes, 24);
}

TEST(ClipTest, ClipFilesAreCheckedLayerByLayer) {
  struct Case {
    const char* text;
    const char* error;  // empty: accepted
  };
  // Layers are numbered from 0 in the messages, and an empty list of layers is valid.
  const Case cases[] = {
      {R"({"layers": [{"picture": "a"}, {"picture": "b", "spin": -90, "scale": 0.5}]})", ""},
      {R"({"layers": [{"frames": ["a", "b"], "fps": 12}]})", ""},
      {R"({"layers": []})", ""},
      {R"(not json)", "not valid JSON"},
      {R"({"layers": [{"picture": "a"}], "extra": 1})", "expected"},
      {R"({"layers": [{"spin": 10}]})", "layers/0: a layer needs a picture or frames"},
      {R"({"layers": [{"picture": "a"}, {"picture": 3}]})", "layers/1: 'picture' must be a string"},
      {R"({"layers": [{"picture": "a", "speed": 2}]})", "unknown key 'speed'"},
      {R"({"layers": [{"frames": ["a"], "fps": -1}]})", "cannot be negative"},
      {R"({"layers": [{"frames": ["a", 2]}]})", "'frames' must be an array of pictures"},
  };
  for (const Case& c : cases) {
    Clip clip;
    std::string error;
    const bool ok = ClipLibrary::parse(c.text, clip, error);
    // An empty expected error means that parsing must succeed.
    EXPECT_EQ(ok, *c.error == '\0') << c.text << ": " << error;
    if (!ok) {
      // Only a part of the message is compared, so the wording around it may change.
      EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
    }
  }
}

TEST(ClipTest, FramesStepAtTheirRateAndSpinsTurn) {
  ClipLayer frames;
  frames.frames = {"f0", "f1", "f2"};
  frames.fps = 10;
  EXPECT_EQ(frames.pictureAt(0), "f0");
  // Time multiplied by rate, rounded down, picks the frame: 0.15 * 10 = 1.5 gives frame 1.
  EXPECT_EQ(frames.pictureAt(0.15), "f1");
  EXPECT_EQ(frames.pictureAt(0.35), "f0");  // wraps around
  // Negative time counts back from the end: -0.5 rounds down to -1, which wraps to the last of the
  // three frames. Plain truncation would give f0.
  EXPECT_EQ(frames.pictureAt(-0.05), "f2");
  ClipLayer spin;
  spin.picture = "blades";
  spin.spin = -720;
  EXPECT_EQ(spin.pictureAt(12.3), "blades");
  // The spin is in degrees per second: -720 * 0.25 = -180.
  EXPECT_FLOAT_EQ(spin.angleAt(0.25), -180);
}

TEST(ClipTest, TheShippedClipsAllLoadAndNameOnlyPicturesThatExist) {
  runtime::Resources resources(COINRIG_TEST_CONTENT_DIR);
  platform::MemoryLog log;
  // The log is checked before any clip is looked up, so the complaints it can hold at that point
  // come from building the library.
  ClipLibrary clips(std::filesystem::path(COINRIG_TEST_CONTENT_DIR) / "animations", resources, log);
  EXPECT_TRUE(log.lines.empty()) << (log.lines.empty() ? "" : log.lines.front());
  // Every index the rig sets on its animations has a clip.
  for (int k : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 25}) EXPECT_NE(clips.find("cpu_fan", k), nullptr) << k;
  for (int k : {5, 6, 8, 9, 10}) EXPECT_NE(clips.find("aio", k), nullptr) << k;
  // Both orientations of the case fan need a clip for the same three indices.
  for (int k : {6, 8, 10}) {
    EXPECT_NE(clips.find("casefan", k), nullptr) << k;
    EXPECT_NE(clips.find("casefan_vertical", k), nullptr) << k;
  }
}

TEST(ArtTest, EveryPicturePathTheRigAsksForExists) {
  runtime::Resources resources(COINRIG_TEST_CONTENT_DIR);
  std::vector<std::string> paths;
  for (int n = 1; n <= 50; ++n) paths.push_back("gpus/gpu" + std::to_string(n));
  for (int n = 11; n <= 24; ++n) paths.push_back("coolers/cooler" + std::to_string(n));
  for (int n : {1, 2, 3, 4, 7}) paths.push_back("AIO/aio_" + std::to_string(n));
  for (int n = 1; n <= 10; ++n) {
    paths.push_back("CaseFans/casefan_" + std::to_string(n));
    paths.push_back("CaseFans/casefan_" + std::to_string(n) + "_vertical");
  }
  // And every picture the screen data names.
  const fs::path screens = fs::path(COINRIG_TEST_CONTENT_DIR) / "screens";
  // A std::function rather than auto, because the lambda has to call itself for nested objects and
  // arrays.
  std::function<void(const json&)> collect = [&](const json& value) {
    if (value.is_object()) {
      for (const auto& [key, item] : value.items()) {
        // A string counts as a picture if its key says so or if the part before its last slash is
        // a folder under pictures. Other strings go back into collect, which ignores them because
        // they are neither objects nor arrays.
        const bool named = item.is_string() && (key == "picture" || key.ends_with("Sprite"));
        // Fields such as the format pictures: a text inside one of the picture folders.
        const bool inFolder = item.is_string() && item.get<std::string>().find('/') != std::string::npos &&
                              fs::is_directory(resources.contentDir() / "pictures" /
                                               fs::path(item.get<std::string>()).parent_path());
        if (named || inFolder)
          paths.push_back(item.get<std::string>());
        else
          collect(item);
      }
    } else if (value.is_array()) {
      for (const json& item : value) collect(item);
    }
  };
  for (const auto& entry : fs::recursive_directory_iterator(screens)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    // With exceptions turned off, a file that does not parse gives a value that is neither object
    // nor array, so it adds no paths.
    collect(json::parse(in, nullptr, false));
  }
  // The fixed lists above come to 50 + 14 + 5 + 20 = 89 paths, so passing 100 takes pictures found
  // in the screen files. This keeps the test from passing when the walk finds nothing.
  EXPECT_GT(paths.size(), 100u);
  for (const std::string& path : paths) EXPECT_TRUE(resources.hasPicture(path)) << path;
}

}  // namespace
}  // namespace coinrig::frontend

namespace coinrig::frontend {
namespace {

TEST(SoundFilesTest, EverySoundSourceOfTheScreensHasItsClipAndTheShopsSoundApart) {
  runtime::Resources resources(COINRIG_TEST_CONTENT_DIR);
  // A set, so a clip shared by several sources counts once towards the minimum checked at the end.
  std::set<std::string> clips;
  std::function<void(const nlohmann::json&)> collect = [&](const nlohmann::json& value) {
    if (value.is_object()) {
      // Only a "sound" object with a "clip" adds a name. The walk goes on below it in either case,
      // so sources nested deeper are found too.
      if (value.contains("sound") && value["sound"].is_object() && value["sound"].contains("clip"))
        clips.insert(value["sound"]["clip"].get<std::string>());
      for (const auto& [key, item] : value.items()) collect(item);
    } else if (value.is_array()) {
      for (const auto& item : value) collect(item);
    }
  };
  for (const auto& entry : std::filesystem::recursive_directory_iterator(
           std::filesystem::path(COINRIG_TEST_CONTENT_DIR) / "screens")) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    collect(nlohmann::json::parse(in, nullptr, false));
  }
  // An empty path from soundFile is taken to mean that the clip has no file.
  for (const std::string& clip : clips) EXPECT_FALSE(resources.soundFile(clip).empty()) << clip;
  // Five purchase sounds and three running ones.
  EXPECT_GE(clips.size(), 8u);
}

}  // namespace
}  // namespace coinrig::frontend
