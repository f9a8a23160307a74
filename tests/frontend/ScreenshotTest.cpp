// Screenshots through the offscreen renderer: `screenshot FILE` in scripts, the window's
// --screenshot, and the pictures of docs/ (written there when COINRIG_SHOTS_DIR is set).

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <tuple>

#include "ScriptHarness.h"
#include "WindowHarness.h"
#include "coinrig/frontend/Offscreen.h"
#include "coinrig/platform/Ads.h"

namespace coinrig::app {
namespace {

namespace fs = std::filesystem;

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

Surface loadPng(const fs::path& file) {
  std::string error;
  frontend::startLibraries(error);
  SDL_Surface* raw = IMG_Load(file.string().c_str());
  if (raw == nullptr) return nullptr;
  Surface converted(SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0));
  SDL_FreeSurface(raw);
  return converted;
}

// Red, green, blue of the pixel at interface point p of a picture of the whole canvas.
std::array<int, 3> colourAt(SDL_Surface* s, Vec2 p) {
  const frontend::Viewport v = frontend::Viewport::letterbox(s->w, s->h);
  const Vec2 px = v.toPixels(p);
  const auto* row = static_cast<const Uint8*>(s->pixels) + static_cast<int>(px.y) * s->pitch;
  const Uint32 value = reinterpret_cast<const Uint32*>(row)[static_cast<int>(px.x)];
  return {static_cast<int>((value >> 16) & 0xff), static_cast<int>((value >> 8) & 0xff),
          static_cast<int>(value & 0xff)};
}

TEST(ScreenshotTest, ScriptScreenshotIsThePngOfTheWholeCanvas) {
  ScriptHarness h;
  const fs::path file = h.dir() / "shot.png";
  const auto result = h.run("launch main\nadvance 1\nscreenshot " + file.string() + "\n");
  ASSERT_EQ(result.status, 0) << (result.lines.empty() ? "" : result.lines.back().dump());
  EXPECT_TRUE(result.lines.empty()) << "screenshot prints nothing";
  Surface shot = loadPng(file);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->w, 1080);
  EXPECT_EQ(shot->h, 1920);
  // The canvas colour in the top left corner, the mute button's own picture at its place.
  EXPECT_EQ(colourAt(shot.get(), {20, 1500}), (std::array<int, 3>{20, 23, 31}));
  EXPECT_NE(colourAt(shot.get(), {990, 1830}), colourAt(shot.get(), {20, 1500}));
}

TEST(ScreenshotTest, UnwritableFileFailsTheCommand) {
  ScriptHarness h;
  const auto result = h.run("launch main\nscreenshot " + (h.dir() / "no" / "such" / "dir.png").string() + "\n");
  EXPECT_EQ(result.status, 1);
  ASSERT_FALSE(result.lines.empty());
  EXPECT_NE(result.lines.back().value("error", "").find("screenshot"), std::string::npos);
  EXPECT_EQ(result.lines.back().value("line", 0), 2);
}

TEST(ScreenshotTest, WindowScreenshotAfterSecondsQuitsWithThePicture) {
  WindowHarness h;  // sets the dummy drivers
  WindowOptions options;
  options.host.dataDir = h.dir();
  options.host.contentDir = COINRIG_TEST_CONTENT_DIR;
  options.host.logToStderr = false;
  options.sound = false;
  options.screenshot = h.dir() / "window.png";
  options.screenshotAfter = 0.5;
  std::ostringstream err;
  EXPECT_EQ(runWindow(options, err), 0) << err.str();
  Surface shot = loadPng(*options.screenshot);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->w, 540);
  EXPECT_EQ(shot->h, 960);
  // Still the opening screen half a second in: its bar is on the left half, green.
  const auto bar = colourAt(shot.get(), {150, 760});
  EXPECT_GT(bar[1], 150);
  EXPECT_LT(bar[0], 120);
}

TEST(WindowCommandTest, WithoutADisplayItSaysSoInOneLineAndTouchesNothing) {
  WindowHarness h;
  std::string saved[3];
  const char* names[3] = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"};
  for (int i = 0; i < 3; ++i) {
    if (const char* v = std::getenv(names[i])) saved[i] = v;
    ::unsetenv(names[i]);
  }
  WindowOptions options;
  options.host.dataDir = h.dir() / "data";
  options.host.contentDir = COINRIG_TEST_CONTENT_DIR;
  std::ostringstream err;
  const int status = runWindow(options, err);
  for (int i = 0; i < 3; ++i)
    if (!saved[i].empty()) ::setenv(names[i], saved[i].c_str(), 1);
  EXPECT_EQ(status, 1);
  const std::string text = err.str();
  EXPECT_NE(text.find("no display"), std::string::npos) << text;
  EXPECT_NE(text.find("coinrig script"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_FALSE(fs::exists(options.host.dataDir));
}

// The pictures shown in the README. Each scene is checked to have been drawn; with
// COINRIG_SHOTS_DIR set they are kept there.
class DocsScreenshots : public ::testing::Test {
 protected:
  // At the default window's size, and at a phone's viewport (taller) under phone/.
  void shoot(const std::string& name, WindowHarness* from = nullptr) {
    const char* keep = std::getenv("COINRIG_SHOTS_DIR");
    const fs::path dir = keep != nullptr && *keep != '\0' ? fs::path(keep) : h.dir();
    fs::create_directories(dir / "phone");
    GameWindow& w = (from != nullptr ? *from : h).window();
    for (const auto& [file, width, height] : {std::tuple{dir / (name + ".png"), 540, 960},
                                              std::tuple{dir / "phone" / (name + ".png"), 390, 844}}) {
      std::string error;
      ASSERT_TRUE(frontend::saveScreenshot(w.host().runtime().screen(), w.host().loop().now(),
                                           w.host().runtime().resources(), w.host().log(), file, width, height,
                                           error))
          << error;
      Surface shot = loadPng(file);
      ASSERT_TRUE(shot);
      EXPECT_EQ(shot->w, width);
      EXPECT_EQ(shot->h, height);
    }
  }
  WindowHarness h;
};

TEST_F(DocsScreenshots, OpeningAndFreshStart) {
  h.open(0, false);
  h.run(1.0);
  shoot("opening");
  h.run(3.0);
  ASSERT_EQ(h.window().host().runtime().screen()->number(), 1);
  shoot("fresh-start");
}

TEST_F(DocsScreenshots, MidGameRig) {
  h.writeBalance(3e12);
  h.writeRecord(persistence::InstalledData{12, 44, 0, 0, 3});
  h.writeRecord(persistence::CaseFanData{true, false, true, 6, 0, 9});
  h.open(1, false);
  h.tap("tutorial_close");
  h.openMenu();
  h.tap("shop_gpu");
  for (int n = 0; n < 4; ++n) h.tap("gpu1_" + std::to_string(n));
  h.wheel(h.drawnRect("gpu_shop").centre(), -4);
  for (int n = 4; n < 9; ++n) h.tap("gpu1_" + std::to_string(n));
  // The second slot: its unlock entry, then a card of the second line.
  while (h.drawnRect("gpu1_35").height() < 95) h.wheel(h.drawnRect("gpu_shop").centre(), -1);
  h.tap("gpu1_34");
  ASSERT_TRUE(h.element("gpu_page_2").shown());
  h.tap("gpu_page_2");
  h.run(0.6);
  h.wheel(h.drawnRect("gpu_shop").centre(), 200);  // the second line's list from its top
  for (int n = 0; n < 3; ++n) h.tap("gpu2_" + std::to_string(n));
  h.tap("gpu_page_1");
  h.tap("shop_cpu");
  for (int n = 0; n < 3; ++n) h.tap("cpu_" + std::to_string(n));
  h.tap("menu_button");  // the shop slides down: the whole rig shows
  h.run(2.0);
  // The unlock entry is the best card bought so far: the first slot shows it.
  EXPECT_EQ(h.element("gpu_card").image()->picture(), "gpus/gpu34");
  EXPECT_TRUE(h.element("gpu2_card").shown());
  shoot("mid-game-rig");
}

TEST_F(DocsScreenshots, OfflineEarnings) {
  h.writeBalance(1e7);
  GameWindow& w = h.open(1, false);
  h.tap("tutorial_close");
  h.openMenu();
  h.tap("shop_ram");
  h.run(0.6);
  for (int n = 0; n < 4; ++n) h.tap("ram1_" + std::to_string(n));
  h.run(6.0);  // the clock stamp is taken every five seconds
  w.host().quit();
  h.deviceClock().advance(3 * 3600 * platform::kTicksPerSecond);
  w.host().launch(1);
  h.run(1.0);
  // The payout lies over the tutorial's X: closed through its binding.
  w.host().runtime().screen()->tap(h.element("tutorial_close"));
  h.run(0.1);
  EXPECT_TRUE(h.element("offline_panel").shown());
  shoot("offline-earnings");
}

TEST_F(DocsScreenshots, RunningOverclock) {
  h.writeBalance(2e5);
  GameWindow& w = h.open(1, false);
  h.tap("tutorial_close");
  h.openMenu();
  for (int n = 0; n < 3; ++n) h.tap("cpu_" + std::to_string(n));
  h.tap("menu_button");
  h.run(1.0);
  h.tap("overclock_button");
  h.run(1.5);  // the menu slides up and the ad loads
  h.tap("overclock_watch");
  h.run(6.0);  // the ad plays to its end and the boost begins
  EXPECT_FALSE(w.host().ads().playing());
  // The menu slides back down by a drag, the boost's countdown runs on its button.
  const Rect menu = h.drawnRect("overclock_title");
  h.drag(menu.centre(), {menu.centre().x, 200});
  h.run(1.5);
  shoot("overclock-running");
}

TEST_F(DocsScreenshots, ServiceOverlays) {
  GameWindow& w = h.open(1, false);
  h.tap("tutorial_close");
  h.tap("overclock_button");
  h.run(1.5);
  h.tap("overclock_watch");
  h.run(1.5);
  ASSERT_TRUE(w.host().ads().playing());
  shoot("rewarded-ad");
  h.tap("ad_close");
  h.run(0.5);
  h.tap("overclock_button");
  h.run(1.0);
  w.host().games().setSignedIn(true);
  h.tap("leaderboard_button");
  h.run(0.2);
  shoot("leaderboard");
  h.tap("leaderboard_close");
  h.tap("signin_button");  // signs out
  h.run(0.3);
  shoot("notice-signed-out");
  h.tap("signin_button");
  h.run(0.3);
  shoot("sign-in");
  h.tap("signin_close");
  w.host().ads().setMode(platform::AdMode::NoShow);  // the loaded ad then fails to show
  h.tap("overclock_button");
  h.run(3.0);
  h.tap("overclock_watch");
  h.run(0.3);
  EXPECT_TRUE(h.element("notice").shown());
  shoot("notice-no-ad");
}

TEST_F(DocsScreenshots, EveryTutorialStep) {
  h.open(1, false);
  h.run(3.0);
  shoot("tutorial-step-0");
  int clicks = 0;
  for (const int step : {1, 3, 7, 9, 11}) {
    while (clicks < step) {
      h.tap("tutorial_tap");
      ++clicks;
    }
    h.run(3.5);  // the sentence types itself out
    shoot("tutorial-step-" + std::to_string(step));
  }
}

TEST_F(DocsScreenshots, EachShopList) {
  h.writeBalance(3000);
  h.open(1, false);
  h.tap("tutorial_close");
  h.openMenu();
  for (const char* shop : {"cpu", "gpu", "ram", "psu", "cooling"}) {
    h.tap(std::string("shop_") + shop);
    h.run(0.7);
    shoot(std::string("shop-") + shop);
  }
}

TEST_F(DocsScreenshots, LongBalancesInBothFormats) {
  for (const double balance : {1e15, 1e30}) {
    for (const bool engineering : {false, true}) {
      WindowHarness one;
      one.writeBalance(balance);
      one.open(1, false);
      one.tap("tutorial_close");
      if (engineering) one.tap("format_button");
      one.run(0.5);
      shoot(std::string("balance-") + (balance > 1e20 ? "1e30" : "1e15") + (engineering ? "-engineering" : "-normal"),
            &one);
    }
  }
}

TEST_F(DocsScreenshots, LateGameRigAndItsSpecs) {
  h.writeBalance(1e30);
  h.open(1, false);
  h.tap("tutorial_close");
  h.buyEveryRow();
  h.run(2.0);
  shoot("late-game-rig");
  h.tap("specs_button");
  h.run(0.2);
  EXPECT_TRUE(h.element("specs_panel").shown());
  shoot("specs");
}

}  // namespace
}  // namespace coinrig::app
