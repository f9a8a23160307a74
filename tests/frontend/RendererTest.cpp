// The renderer on a small screen of its own, drawn into memory: pictures from PNG and SVG
// files, colours, rotation and scale through the hierarchy, scroll clipping, labels, clips
// and the texture caches, each checked by the pixels where they must land.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>

#include "TestRuntime.h"
#include "coinrig/frontend/Offscreen.h"
#include "coinrig/frontend/Renderer.h"

namespace coinrig::frontend {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Each test describes a few boxes in JSON, has the Renderer paint them into a 1080x1920 surface in
// memory, and reads single pixels back. SetUp writes the picture and clip files and points the
// resources at them. load() then builds both the screen and a new Renderer, so it must come before
// draw(). draw() moves a shared clock forward and paints one frame, and at() reads that frame
// until the next draw.
class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(startLibraries(error)) << error;
    content = rt.dir() / "content";
    fs::create_directories(content / "pictures" / "test");
    fs::create_directories(content / "animations");
    // A red PNG, a green SVG, and two solid frames for a clip.
    SDL_Surface* red = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(red, nullptr, SDL_MapRGBA(red->format, 255, 0, 0, 255));
    IMG_SavePNG(red, (content / "pictures" / "test" / "red.png").string().c_str());
    SDL_FreeSurface(red);
    writeSvg("green", "#00ff00");
    writeSvg("blue", "#0000ff");
    std::ofstream(content / "animations" / "blink_3.json")
        << R"({"layers": [{"frames": ["test/green", "test/blue"], "fps": 1}]})";
    // load() hands these resources to the Renderer, so they have to point at the temporary folder
    // before a test loads its screen.
    rt.resources = runtime::Resources(content);

    surface = SDL_CreateRGBSurfaceWithFormat(0, 1080, 1920, 32, SDL_PIXELFORMAT_ARGB8888);
    // A software renderer paints straight into the surface's own memory, so at() can read the
    // pixels without a read-back call.
    sdl = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(sdl, nullptr);
  }
  // Teardown runs against the order of creation: the Renderer was given the SDL renderer, and the
  // SDL renderer paints into the surface, so the surface goes last.
  void TearDown() override {
    renderer.reset();
    screen.reset();
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
  }

  void writeSvg(const char* name, const char* fill) {
    std::ofstream(content / "pictures" / "test" / (std::string(name) + ".svg"))
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">)"
        << R"(<rect width="10" height="10" fill=")" << fill << R"("/></svg>)";
  }

  // Wraps the children in a black canvas as large as the surface, with its pivot at the bottom
  // left. A child's position is therefore its pixel position, counted from the bottom. A child
  // without a pivot of its own is centred there: size 100 at x 200 covers 150 to 250.
  runtime::Screen& load(json children) {
    json root{{"children", {{{"name", "canvas"}, {"position", {0, 0}}, {"pivot", {0, 0}},
                             {"size", {1080, 1920}}, {"image", {{"color", {0, 0, 0, 1}}}},
                             {"children", std::move(children)}}}}};
    screen = runtime::loadScreenFromJson(rt.runtime(), json{{"root", root}}, "test.json", 1, 1);
    renderer = std::make_unique<Renderer>(sdl, rt.resources, rt.log);
    return *screen;
  }
  // The seconds are the time since the previous draw and add up in now; the default of 0 paints
  // again at the same instant.
  void draw(double seconds = 0) {
    now += platform::ticksFromSeconds(seconds);
    renderer->draw(screen.get(), now);
    SDL_RenderPresent(sdl);
  }
  // Red, green, blue at an interface point (one pixel per unit here).
  std::array<int, 3> at(float x, float y) const {
    // Surface rows count downwards from the top while y counts upwards, so y 200 is row 1720. The
    // pitch is in bytes, hence the step through Uint8 before the cast to whole pixels. Use y above
    // 0 up to 1920 and x from 0 to below 1080, as nothing checks the range.
    const auto* row = static_cast<const Uint8*>(surface->pixels) + static_cast<int>(1920 - y) * surface->pitch;
    const Uint32 v = reinterpret_cast<const Uint32*>(row)[static_cast<int>(x)];
    return {static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff), static_cast<int>(v & 0xff)};
  }

  runtime::TestRuntime rt;
  fs::path content;
  SDL_Surface* surface = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<runtime::Screen> screen;
  std::unique_ptr<Renderer> renderer;
  platform::Ticks now = 0;
};

using Rgb = std::array<int, 3>;
// The canvas colour, which the tests read as "nothing was drawn here".
const Rgb kBlack{0, 0, 0};

TEST_F(RendererTest, PicturesFromPngAndSvgWithTheirColours) {
  load({{{"name", "png"}, {"position", {200, 200}}, {"size", {100, 100}}, {"image", {{"picture", "test/red"}}}},
        {{"name", "svg"}, {"position", {500, 200}}, {"size", {100, 100}}, {"image", {{"picture", "test/green"}}}},
        {{"name", "half"}, {"position", {800, 200}}, {"size", {100, 100}},
         {"image", {{"picture", "test/red"}, {"color", {1, 1, 1, 0.5}}}}},
        {{"name", "tinted"}, {"position", {200, 500}}, {"size", {100, 100}},
         {"image", {{"picture", "test/green"}, {"color", {0.5, 0.5, 1, 1}}}}},
        {{"name", "off"}, {"position", {500, 500}}, {"size", {100, 100}},
         {"image", {{"picture", "test/red"}, {"enabled", false}}}},
        {{"name", "box"}, {"position", {800, 500}}, {"size", {100, 100}}, {"image", {{"color", {0, 0, 1, 1}}}}}});
  draw();
  EXPECT_EQ(at(200, 200), (Rgb{255, 0, 0}));
  EXPECT_EQ(at(500, 200), (Rgb{0, 255, 0}));
  const Rgb half = at(800, 200);
  // Red at half opacity over black gives about 255 * 0.5 = 128; the tolerance leaves room for
  // blending that rounds differently.
  EXPECT_NEAR(half[0], 128, 3);
  EXPECT_EQ(half[1], 0);
  const Rgb tinted = at(200, 500);
  // The colour multiplies the picture: green 255 * 0.5 is about 128, while red and blue stay 0
  // because the picture has none to scale.
  EXPECT_NEAR(tinted[1], 128, 3);
  EXPECT_EQ(tinted[0], 0);
  EXPECT_EQ(at(500, 500), kBlack);
  EXPECT_EQ(at(800, 500), (Rgb{0, 0, 255}));
  // Just outside a picture's rectangle is the canvas.
  EXPECT_EQ(at(200, 260), kBlack);
  // The box around x 200 ends at 250, so 262 is clear of its right edge.
  EXPECT_EQ(at(262, 200), kBlack);
}

TEST_F(RendererTest, RotationAndScaleCarryThroughTheHierarchy) {
  // The arm has no image of its own; it only passes its quarter turn and doubling on to the bar
  // below it.
  json arm = {{"name", "arm"}, {"position", {0, 0}}, {"rotation", 90}, {"scale", {2, 2}}};
  arm["children"] = json::array({{{"name", "bar"}, {"position", {100, 0}}, {"size", {100, 10}},
                                  {"image", {{"color", {1, 1, 1, 1}}}}}});
  json pivot = {{"name", "pivot"}, {"position", {540, 600}}, {"children", {arm}}};
  // Turned 30 degrees, a tall box leans: its top is left of its bottom.
  json lean = {{"name", "lean"}, {"position", {800, 1400}}, {"size", {40, 400}}, {"rotation", 30},
               {"image", {{"picture", "test/green"}}}};
  load({pivot, lean});
  draw();
  // The bar points up from the pivot, 200 to 400 above it, 20 wide.
  EXPECT_EQ(at(540, 900), (Rgb{255, 255, 255}));
  EXPECT_EQ(at(540, 610), kBlack);
  EXPECT_EQ(at(540, 1010), kBlack);
  // The doubled bar reaches 10 to either side of x 540, so 556 is beside it.
  EXPECT_EQ(at(556, 900), kBlack);
  // Scaled but not turned, the bar would be centred at 540 + 100 * 2 = 740, level with the pivot.
  EXPECT_EQ(at(740, 600), kBlack) << "the unturned place stays empty";
  // Thirty degrees anticlockwise sends the box's upward axis towards (-0.5, 0.87). The point (-80,
  // 140) lies about 161 along it, inside the half height of 200, and under 1 from the centre line.
  // Its mirror image at +80 is far outside.
  EXPECT_EQ(at(800 - 80, 1400 + 140), (Rgb{0, 255, 0}));
  EXPECT_EQ(at(800 + 80, 1400 + 140), kBlack);
  EXPECT_EQ(at(800 + 80, 1400 - 140), (Rgb{0, 255, 0}));
}

TEST_F(RendererTest, ScrollViewsClipAndLaterElementsDrawOnTop) {
  // Content and row are both centred on the view at y 1000, so the row covers 700 to 1300 while
  // the view shows only 900 to 1100.
  json list = {{"name", "content"}, {"position", {0, 0}}, {"size", {200, 1000}}};
  list["children"] = json::array({{{"name", "row"}, {"position", {0, 0}}, {"size", {200, 600}},
                                      {"image", {{"color", {1, 0, 0, 1}}}}}});
  json view = {{"name", "view"}, {"position", {300, 1000}}, {"size", {200, 200}},
               {"scroll", {{"content", "content"}}}, {"children", {list}}};
  // The blue box is a later sibling of the view and covers 975 to 1025, which leaves y 1080 free
  // to show the row.
  load({view, {{"name", "top"}, {"position", {300, 1000}}, {"size", {50, 50}}, {"image", {{"color", {0, 0, 1, 1}}}}}});
  draw();
  EXPECT_EQ(at(300, 1000), (Rgb{0, 0, 255}));
  EXPECT_EQ(at(300, 1080), (Rgb{255, 0, 0}));
  EXPECT_EQ(at(300, 1150), kBlack) << "the row runs on, but the view ends at 1100";
  EXPECT_EQ(at(300, 850), kBlack);
  EXPECT_EQ(at(300, 920), (Rgb{255, 0, 0}));
  // The offset is written directly, without the limits of scrollBy. It is within range here:
  // content of 1000 in a view of 200 can move by 800.
  screen->find("view")->scrollView()->offset = 250;  // content up: the row's bottom edge at 950
  draw();
  EXPECT_EQ(at(300, 920), kBlack);
  EXPECT_EQ(at(300, 960), (Rgb{255, 0, 0}));
  EXPECT_EQ(at(300, 1150), kBlack);
}

TEST_F(RendererTest, LabelsAlignInTheirRectangleAndKeepTheirTextures) {
  auto label = [](const char* name, float y, const char* align) {
    return json{{"name", name}, {"position", {540, y}}, {"size", {800, 80}},
                {"label", {{"text", "Mining"}, {"fontSize", 60}, {"align", align}, {"color", {1, 1, 0, 1}}}}};
  };
  load({label("left", 1500, "left"), label("centre", 1300, "center"), label("right", 1100, "right")});
  draw();
  // Finds the first and last lit column in a band of 30 above and below y, looking at every third
  // row. The labels are 200 apart, so a band never touches its neighbour. Both ends stay -1 when
  // nothing is lit.
  auto litSpan = [&](float y) {
    int first = -1, last = -1;
    for (int x = 0; x < 1080; ++x) {
      for (int dy = -30; dy <= 30; dy += 3) {
        if (at(static_cast<float>(x), y + static_cast<float>(dy)) != kBlack) {
          if (first < 0) first = x;
          last = x;
        }
      }
    }
    return std::pair{first, last};
  };
  const auto [l0, l1] = litSpan(1500);
  const auto [c0, c1] = litSpan(1300);
  const auto [r0, r1] = litSpan(1100);
  ASSERT_GE(l0, 0) << "no text drawn";
  // The rectangle is 800 wide around 540, so it runs from 140 to 940. The slack of 12 covers the
  // blank margin glyphs have at their sides.
  EXPECT_NEAR(l0, 140, 12);                // the rectangle's left edge
  EXPECT_NEAR((c0 + c1) / 2.0, 540, 12);   // its middle
  EXPECT_NEAR(r1, 940, 12);                // its right edge
  EXPECT_NEAR(l1 - l0, r1 - r0, 4);        // the same text, the same width

  // Nothing changes: no texture is made again. A new text makes exactly one.
  const auto made = renderer->texturesMade();
  draw(0.1);
  draw(0.1);
  EXPECT_EQ(renderer->texturesMade(), made);
  screen->find("centre")->label()->setText("Mined");
  draw(0.1);
  // One more, not three: the two labels whose text stayed the same keep their textures.
  EXPECT_EQ(renderer->texturesMade(), made + 1);
}

TEST_F(RendererTest, ClipsPlayTheirFramesAtTheAnimationsSpeedWhileEnabled) {
  // Clip name and index together pick the file, here blink_3.json from SetUp. At 1 frame a second
  // it shows green for the first second of clip time and blue for the next, then starts over.
  load({{{"name", "lamp"}, {"position", {540, 960}}, {"size", {100, 100}}, {"image", json::object()},
         {"animation", {{"clip", "blink"}, {"index", 3}, {"speed", 2}}}},
        {{"name", "other"}, {"position", {240, 960}}, {"size", {100, 100}}, {"image", {{"picture", "test/red"}}},
         {"animation", {{"clip", "blink"}, {"index", 4}}}}});
  draw();
  EXPECT_EQ(at(540, 960), (Rgb{0, 255, 0}));
  EXPECT_EQ(at(240, 960), (Rgb{255, 0, 0})) << "no clip for index 4: the picture shows";
  draw(0.3);  // 0.6 s of clip time at speed 2
  EXPECT_EQ(at(540, 960), (Rgb{0, 255, 0}));
  draw(0.3);  // 1.2 s: the second frame
  EXPECT_EQ(at(540, 960), (Rgb{0, 0, 255}));
  runtime::Animation& animation = *screen->find("lamp")->animation();
  animation.setEnabled(false);
  // Had the clip kept running, 0.5 s at speed 2 would bring it from 1.2 to 2.2 s, back on the
  // green frame. Blue therefore proves that it stopped.
  draw(0.5);  // stopped: the frame stays
  EXPECT_EQ(at(540, 960), (Rgb{0, 0, 255}));
  animation.setEnabled(true);
  animation.setInteger("index", 4);  // no such clip, no picture: nothing
  draw(0.1);
  EXPECT_EQ(at(540, 960), kBlack);
}

TEST_F(RendererTest, MissingPicturesAndBadClipFilesAreLoggedNotFatal) {
  std::ofstream(content / "animations" / "broken_1.json") << "{not json";
  // An empty layer list is valid in itself, so what is wrong with this file is its name, which
  // lacks the underscore and index.
  std::ofstream(content / "animations" / "nameless.json") << R"({"layers": []})";
  std::ofstream(content / "pictures" / "test" / "bad.svg") << "this is no svg";
  rt.resources = runtime::Resources(content);
  load({{{"name", "bad"}, {"position", {540, 960}}, {"size", {100, 100}}, {"image", {{"picture", "test/bad"}}}}});
  draw();
  // The second frame meets the bad picture again, which gives a repeated message the chance to
  // appear.
  draw(0.1);
  EXPECT_EQ(at(540, 960), kBlack);
  std::string all;
  for (const auto& line : rt.log.lines) all += line + "\n";
  EXPECT_NE(all.find("broken_1.json"), std::string::npos) << all;
  EXPECT_NE(all.find("nameless.json"), std::string::npos) << all;
  EXPECT_NE(all.find("Picture 'test/bad'"), std::string::npos) << all;
  // The first and last occurrence share a position only if there is exactly one.
  EXPECT_EQ(all.find("Picture 'test/bad'"), all.rfind("Picture 'test/bad'")) << "logged once, not every frame";
}

}  // namespace
}  // namespace coinrig::frontend
