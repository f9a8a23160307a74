// One frame of the busiest main screen, as the window runs it on the software renderer: the
// game's frame (timers, fixed steps, GUI pass) and the whole drawing, flushed to pixels.
//
// The rig is filled first: a large balance, every shop list's rows bought once where the
// shop sells them, every case part shown, the task manager's graphs running. Then the
// figures come from steady play, one frame per iteration at 60 frames a second of game
// time, with labels changing as they do (balance and rate five times a second).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <numeric>
#include <fstream>
#include <string>
#include <vector>

#include "GameHost.h"
#include "coinrig/frontend/Offscreen.h"
#include "coinrig/frontend/Renderer.h"
#include "nrbf/SnapshotRecords.h"

namespace {

namespace fs = std::filesystem;
using coinrig::platform::Ticks;
using coinrig::platform::kTicksPerSecond;

constexpr Ticks kFrame = kTicksPerSecond / 60;

fs::path scratchDir() {
  std::string pattern = (fs::temp_directory_path() / "coinrig-bench-frame-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

struct BusyGame {
  explicit BusyGame(int width, int height)
      : dir(scratchDir()), host(options(dir)) {
    std::string error;
    coinrig::frontend::startLibraries(error);
    surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    sdl = SDL_CreateSoftwareRenderer(surface);
    renderer = std::make_unique<coinrig::frontend::Renderer>(sdl, host.runtime().resources(), host.log());
    host.launch(1);
    play(1.0);
    coinrig::runtime::Screen& screen = *host.runtime().screen();
    if (auto* menu = screen.find("menu_button")) screen.tap(*menu);
    play(1.0);
    const struct {
      const char* tab;
      const char* page;
      const char* prefix;
      int count;
    } shops[] = {{"shop_ram", "ram_page_1", "ram1_", 50}, {"shop_ram", "ram_page_2", "ram2_", 50},
                 {"shop_ram", "ram_page_3", "ram3_", 50}, {"shop_ram", "ram_page_4", "ram4_", 50},
                 {"shop_psu", "", "psu_", 17},             {"shop_cooling", "", "cooling_", 50},
                 {"shop_cpu", "", "cpu_", 50},             {"shop_gpu", "gpu_page_2", "gpu2_", 50},
                 {"shop_gpu", "gpu_page_1", "gpu1_", 50}};
    for (const auto& shop : shops) {
      for (const char* name : {shop.tab, shop.page})
        if (auto* e = screen.find(name); e && e->shown() && e->tappable()) screen.tap(*e);
      play(0.6);  // page switches wait a little
      for (int n = 0; n < shop.count; ++n) {
        if (auto* button = screen.find(std::string(shop.prefix) + std::to_string(n)); button && button->shown())
          screen.tap(*button);
      }
      play(0.1);
    }
    // The card list stays up, scrolled to its middle, with the graphs running.
    if (auto* tab = screen.find("shop_gpu")) screen.tap(*tab);
    if (auto* list = screen.find("gpu_shop"); list && list->scrollView()) list->scrollView()->offset = 2000;
    play(5.0);
  }
  ~BusyGame() {
    renderer.reset();
    host.quit();
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  static coinrig::app::HostOptions options(const fs::path& dir) {
    const auto bytes = coinrig::persistence::encodeRecord(coinrig::persistence::ScoreData{1e30, 1e30});
    std::ofstream(dir / "score.data", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    coinrig::app::HostOptions o;
    o.dataDir = dir;
    o.contentDir = coinrig::app::defaultContentDir();
    o.logToStderr = false;
    o.syncFiles = false;
    return o;
  }

  void frame() {
    now += kFrame;
    const auto start = std::chrono::steady_clock::now();
    host.runtime().runFrame(now);
    lastGameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    gameMs += lastGameMs;
    renderer->draw(host.runtime().screen(), host.loop().now());
    SDL_RenderPresent(sdl);  // the software renderer draws its queued commands here
  }
  void play(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) frame();
  }

  fs::path dir;
  coinrig::app::GameHost host;
  SDL_Surface* surface = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<coinrig::frontend::Renderer> renderer;
  Ticks now = 0;
  double gameMs = 0;  // of all frames: the game's own share
  double lastGameMs = 0;
};

void busiestFrame(benchmark::State& state) {
  BusyGame game(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<double> ms;
  ms.reserve(1 << 16);
  double worstDrawing = 0;  // the frame less the game's part: the renderer's worst
  double worstGame = 0;
  const auto texturesBefore = game.renderer->texturesMade();
  const double pixels = static_cast<double>(state.range(0) * state.range(1));
  double redrawn = 0;
  int whole = 0;
  game.gameMs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    game.frame();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    worstDrawing = std::max(worstDrawing, ms.back() - game.lastGameMs);
    worstGame = std::max(worstGame, game.lastGameMs);
    redrawn += static_cast<double>(game.renderer->redrawnPixels());
    whole += static_cast<double>(game.renderer->redrawnPixels()) >= pixels ? 1 : 0;
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["worst_ms"] = ms.back();
  state.counters["worst_draw_ms"] = worstDrawing;
  state.counters["worst_game_ms"] = worstGame;
  state.counters["game_share"] = game.gameMs / std::max(1e-9, std::accumulate(ms.begin(), ms.end(), 0.0));
  state.counters["textures_per_frame"] =
      static_cast<double>(game.renderer->texturesMade() - texturesBefore) / static_cast<double>(ms.size());
  state.counters["drawn_items"] = static_cast<double>(game.renderer->drawList().size());
  // How much of the scene a frame draws again, and how often all of it.
  state.counters["redrawn_share"] = redrawn / (pixels * static_cast<double>(ms.size()));
  state.counters["whole_redraws"] = whole;
}

}  // namespace

BENCHMARK(busiestFrame)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond)->MinTime(3.0);
