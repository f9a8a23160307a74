// The renderer keeps the scene drawn and draws again only where something changed. Through
// the real main screen: after each change (a label's new text, a bought row, a panel shown
// or hidden, a list scrolled, the fans and graphs running) the next frame's pixels must be
// exactly those of a whole redraw of the same moment. Both places the scene is kept are
// checked: the software renderer's own output and a texture of its own (a graphics card's).

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../platform/TestSupport.h"
#include "GameHost.h"
#include "coinrig/frontend/Offscreen.h"
#include "coinrig/frontend/Renderer.h"
#include "nrbf/SnapshotRecords.h"

namespace coinrig::frontend {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 540;
constexpr int kHeight = 960;
constexpr platform::Ticks kFrame = platform::kTicksPerSecond / 60;

fs::path freshDir() { return platform::test::makeFreshDirectory("coinrig-kept-"); }

app::HostOptions options(const fs::path& dir) {
  const auto bytes = persistence::encodeRecord(persistence::ScoreData{1e9, 1e9});
  std::ofstream(dir / "score.data", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  app::HostOptions o;
  o.dataDir = dir;
  o.contentDir = COINRIG_TEST_CONTENT_DIR;
  o.logToStderr = false;
  o.syncFiles = false;
  return o;
}

class KeptScene : public ::testing::TestWithParam<bool> {
 protected:
  KeptScene() : dir(freshDir()), host(options(dir)) {}
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(startLibraries(error)) << error;
    surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    sdl = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(sdl, nullptr);
    renderer = std::make_unique<Renderer>(sdl, host.runtime().resources(), host.log());
    if (GetParam()) renderer->keepSceneInTexture();
    host.launch(1);
    ASSERT_NE(host.runtime().screen(), nullptr);
  }
  void TearDown() override {
    renderer.reset();
    host.quit();
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  runtime::Screen& screen() { return *host.runtime().screen(); }
  void drawNow() {
    renderer->draw(host.runtime().screen(), host.loop().now());
    SDL_RenderPresent(sdl);
  }
  void frame() {
    now += kFrame;
    host.runtime().runFrame(now);
    drawNow();
  }
  std::vector<Uint32> pixels() const {
    std::vector<Uint32> out(static_cast<std::size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
      std::memcpy(out.data() + static_cast<std::size_t>(y) * kWidth,
                  static_cast<const Uint8*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch,
                  kWidth * sizeof(Uint32));
    return out;
  }
  // The frame just drawn against the whole scene drawn again at the same moment (no time
  // passes, so the clips stand still): the number of pixels that differ.
  int differsFromWholeRedraw() {
    const std::vector<Uint32> kept = pixels();
    renderer->redrawAll();
    drawNow();
    const std::vector<Uint32> whole = pixels();
    int differing = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) differing += kept[i] != whole[i] ? 1 : 0;
    return differing;
  }
  // Frames after a change, each checked; how many of them were drawn in part.
  int checkFrames(int count, const std::string& what) {
    int partial = 0;
    for (int n = 0; n < count; ++n) {
      frame();
      partial += renderer->redrawnPixels() < std::int64_t{kWidth} * kHeight ? 1 : 0;
      const int differing = differsFromWholeRedraw();
      EXPECT_EQ(differing, 0) << what << ", frame " << n;
      if (differing != 0) break;
    }
    return partial;
  }
  void tap(const char* name) {
    runtime::Element* e = screen().find(name);
    ASSERT_NE(e, nullptr) << name;
    ASSERT_TRUE(e->shown() && e->tappable()) << name;
    screen().tap(*e);
  }

  fs::path dir;
  app::GameHost host;
  SDL_Surface* surface = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<Renderer> renderer;
  platform::Ticks now = 0;
};

TEST_P(KeptScene, EveryChangeShowsInTheNextFrameAsInAWholeRedraw) {
  for (int n = 0; n < 60; ++n) frame();  // settled: the first frames draw everything
  // Fans turning, the balance and rate counting, graphs taking values: drawn in part.
  EXPECT_GT(checkFrames(90, "running rig"), 60);
  tap("menu_button");
  checkFrames(40, "menu sliding open");
  tap("shop_cpu");
  checkFrames(40, "card list shown");
  // Buying changes the row's count and price labels and the balance.
  tap("cpu_0");
  EXPECT_GT(checkFrames(3, "row bought"), 0);
  runtime::Element* list = screen().find("cpu_shop");
  ASSERT_TRUE(list != nullptr && list->scrollView() != nullptr);
  list->scrollView()->offset += 300;
  checkFrames(3, "list scrolled");
  list->scrollView()->offset -= 120;
  checkFrames(3, "list scrolled back a little");
  // A label given new text outside any component, and a panel hidden and shown again.
  runtime::Element* balance = screen().find("balance");
  ASSERT_TRUE(balance != nullptr && balance->label() != nullptr);
  balance->label()->setText("12345");
  checkFrames(1, "label text changed");
  runtime::Element* taskManager = screen().find("task_manager");
  ASSERT_NE(taskManager, nullptr);
  taskManager->setActive(false);
  checkFrames(3, "task manager hidden");
  taskManager->setActive(true);
  checkFrames(3, "task manager shown");
}

TEST_P(KeptScene, PixelsLostUnderItAreDrawnAgainWhenSdlSaysSo) {
  for (int n = 0; n < 60; ++n) frame();
  // Something else paints over the output, as a window's new surface or a reset target.
  const Uint32 white = SDL_MapRGB(surface->format, 255, 255, 255);
  auto whitePixels = [&] {
    const std::vector<Uint32> drawn = pixels();
    return std::count(drawn.begin(), drawn.end(), white);
  };
  const auto textWhite = whitePixels();
  SDL_SetClipRect(surface, nullptr);  // the software renderer leaves its last clip on it
  SDL_FillRect(surface, nullptr, white);
  frame();
  if (!GetParam()) {
    ASSERT_LT(renderer->redrawnPixels(), std::int64_t{kWidth} * kHeight);
    EXPECT_GT(whitePixels(), kWidth * kHeight / 2) << "kept in the output: the paint stays";
  }
  SDL_Event reset{};
  reset.type = SDL_RENDER_TARGETS_RESET;
  SDL_PushEvent(&reset);
  SDL_FlushEvent(SDL_RENDER_TARGETS_RESET);
  frame();
  EXPECT_LT(whitePixels(), textWhite + kWidth * kHeight / 100);
  EXPECT_EQ(differsFromWholeRedraw(), 0);
}

INSTANTIATE_TEST_SUITE_P(Output, KeptScene, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "InATexture" : "InTheOutput";
                         });

}  // namespace
}  // namespace coinrig::frontend
