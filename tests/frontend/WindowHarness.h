#pragma once

// The desktop window run headless: SDL's dummy video and audio drivers, pointer events
// pushed into SDL's queue as a mouse would, and pixels read back from what was drawn.

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../platform/TestSupport.h"
#include "GameWindow.h"
#include "coinrig/runtime/Geometry.h"
#include "nrbf/SnapshotRecords.h"

namespace coinrig::app {

using runtime::Rect;
using runtime::Vec2;

inline constexpr platform::Ticks kFrame = platform::kTicksPerSecond / 60;

// The pixels of a rectangle of the window, ARGB.
struct Region {
  int width = 0;
  int height = 0;
  std::vector<Uint32> pixels;
};

// Share of pixels where some channel differs by more than `tolerance`.
inline double changedShare(const Region& a, const Region& b, int tolerance = 40) {
  if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 1.0;
  std::size_t changed = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      const int x = static_cast<int>((a.pixels[i] >> shift) & 0xff);
      const int y = static_cast<int>((b.pixels[i] >> shift) & 0xff);
      if (std::abs(x - y) > tolerance) {
        ++changed;
        break;
      }
    }
  }
  return static_cast<double>(changed) / static_cast<double>(a.pixels.size());
}

class WindowHarness {
 public:
  WindowHarness() {
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The data directory one level down: the window writes an exported archive beside it.
    root_ = platform::test::makeFreshDirectory("coinrig-window-");
    dir_ = root_ / "data";
    std::filesystem::create_directory(dir_);
  }
  ~WindowHarness() {
    window_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  const std::filesystem::path& dir() const { return dir_; }
  // The folder around the data directory, removed with it.
  const std::filesystem::path& root() const { return root_; }
  // The data directory named another way to the window (a trailing slash, a relative path).
  void giveDataDirAs(std::filesystem::path name) { dataDirAsGiven_ = std::move(name); }
  // Another content folder than the game's own.
  void useContent(std::filesystem::path dir) { content_ = std::move(dir); }

  template <class R>
  void writeRecord(const R& record) {
    const auto bytes = persistence::encodeRecord(record);
    std::string name(R::kFileName);
    std::ofstream out(dir_ / name.substr(1), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void writeBalance(double balance) { writeRecord(persistence::ScoreData{balance, balance}); }

  // Opens the window on the main screen and lets the delayed start-up routines run.
  GameWindow& open(int startScreen = 1, bool sound = true) {
    WindowOptions options;
    options.host.dataDir = dataDirAsGiven_.empty() ? dir_ : dataDirAsGiven_;
    options.host.contentDir = content_.empty() ? std::filesystem::path(COINRIG_TEST_CONTENT_DIR) : content_;
    options.host.logToStderr = false;
    options.host.syncFiles = false;
    options.host.deviceClock = &device_;
    options.startScreen = startScreen;
    options.sound = sound;
    window_ = std::make_unique<GameWindow>(options);
    run(0.7);
    return *window_;
  }
  GameWindow& window() { return *window_; }
  // The device's clock the window reads: it moves with every frame `step` runs, as a real
  // one would, and jumps where a test says so.
  platform::ManualClock& deviceClock() { return device_; }
  // Slides the shop menu up and waits until it is there.
  void openMenu() {
    tap("menu_button");
    run(1.0);
  }

  // Frames of 1/60 s; false if the window quit.
  bool run(double seconds) {
    const int n = std::max(1, static_cast<int>(std::lround(seconds * 60)));
    for (int i = 0; i < n; ++i)
      if (!step(kFrame)) return false;
    return true;
  }
  // One frame `dt` after the previous one, on the device clock too.
  bool step(platform::Ticks dt) {
    device_.advance(dt);
    return window_->step(dt);
  }

  runtime::Element& element(const std::string& name) {
    runtime::Element* e = window_->host().runtime().screen()->find(name);
    if (e == nullptr) throw std::runtime_error("no element " + name);
    return *e;
  }

  // Buys through the shops' own bindings, whether or not the row is scrolled into view.
  void buy(const std::string& row) { window_->host().runtime().screen()->tap(element(row)); }
  // Every row of every list once, from the first to the last, unlock entries first so the
  // second card line and every memory slot open: a late-game rig, on a balance that covers it.
  void buyEveryRow() {
    const auto rows = [this](const std::string& prefix, int count) {
      for (int n = 0; n < count; ++n) buy(prefix + std::to_string(n));
    };
    rows("cpu_", 50);
    buy("shop_gpu");
    buy("gpu1_34");
    rows("gpu1_", 50);
    run(0.6);
    buy("gpu_page_2");
    rows("gpu2_", 50);
    buy("shop_ram");
    for (int page = 1; page <= 4; ++page) {
      run(0.6);
      buy("ram_page_" + std::to_string(page));
      rows("ram" + std::to_string(page) + "_", 50);
    }
    buy("shop_psu");
    rows("psu_", 17);
    buy("shop_cooling");
    rows("cooling_", 50);
  }

  // Where the element was drawn in the last frame, cut to the scroll views around it;
  // empty when it was not drawn.
  Rect drawnRect(const std::string& name) {
    const runtime::Element* wanted = &element(name);
    for (const runtime::DrawItem& item : window_->renderer().drawList()) {
      if (item.element != wanted) continue;
      Rect r = runtime::boundsOf(item.world, runtime::localRect(*item.element));
      return item.clipped ? r.intersect(item.clip) : r;
    }
    return {};
  }
  // Where the element sits, drawn or not (no scroll offsets).
  Rect placedRect(const std::string& name) {
    const runtime::Element& e = element(name);
    return runtime::boundsOf(runtime::worldTransform(e), runtime::localRect(e));
  }

  void push(Uint32 type, Vec2 interfacePoint, int wheel = 0) {
    const Vec2 p = window_->toWindow(interfacePoint);
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
      event.motion.x = static_cast<int>(p.x);
      event.motion.y = static_cast<int>(p.y);
      event.motion.state = SDL_BUTTON_LMASK;
    } else if (type == SDL_MOUSEWHEEL) {
      event.wheel.y = wheel;
    } else {
      event.button.button = SDL_BUTTON_LEFT;
      event.button.x = static_cast<int>(p.x);
      event.button.y = static_cast<int>(p.y);
    }
    SDL_PushEvent(&event);
  }

  // A press and release at the middle of the element as drawn, then a few frames.
  void tap(const std::string& name) {
    const Rect r = drawnRect(name);
    if (r.empty()) throw std::runtime_error(name + " is not on screen");
    tapAt(r.centre());
  }
  void tapAt(Vec2 p) {
    push(SDL_MOUSEBUTTONDOWN, p);
    push(SDL_MOUSEBUTTONUP, p);
    run(0.25);
  }
  // Press at `from`, move in steps to `to`, release there, one frame per step.
  void drag(Vec2 from, Vec2 to, int steps = 8) {
    push(SDL_MOUSEBUTTONDOWN, from);
    step(kFrame);
    for (int i = 1; i <= steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      push(SDL_MOUSEMOTION, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
      step(kFrame);
    }
    push(SDL_MOUSEBUTTONUP, to);
    run(0.1);
  }
  void wheel(Vec2 over, int notches) {
    push(SDL_MOUSEMOTION, over);
    push(SDL_MOUSEWHEEL, over, notches);
    run(0.05);
  }

  // A file dropped on the window, then a frame.
  void drop(const std::filesystem::path& file) {
    SDL_Event event{};
    event.type = SDL_DROPFILE;
    event.drop.file = SDL_strdup(file.c_str());  // the window frees it, as SDL's own
    SDL_PushEvent(&event);
    run(0.05);
  }

  // The pixels of an interface rectangle in the last frame.
  Region capture(const Rect& r) {
    int pw = 0, ph = 0;
    SDL_GetRendererOutputSize(window_->sdlRenderer(), &pw, &ph);
    const frontend::Viewport view = frontend::Viewport::letterbox(pw, ph, window_->host().runtime().shape().canvas);
    const Vec2 a = view.toPixels({r.x0, r.y1});
    const Vec2 b = view.toPixels({r.x1, r.y0});
    SDL_Rect pixels{static_cast<int>(std::ceil(a.x)), static_cast<int>(std::ceil(a.y)),
                    static_cast<int>(std::floor(b.x) - std::ceil(a.x)),
                    static_cast<int>(std::floor(b.y) - std::ceil(a.y))};
    Region out;
    if (pixels.w <= 0 || pixels.h <= 0) return out;
    out.width = pixels.w;
    out.height = pixels.h;
    out.pixels.resize(static_cast<std::size_t>(pixels.w * pixels.h));
    if (SDL_RenderReadPixels(window_->sdlRenderer(), &pixels, SDL_PIXELFORMAT_ARGB8888,
                             out.pixels.data(), pixels.w * 4) != 0)
      out.pixels.clear();
    return out;
  }

 private:
  std::filesystem::path root_;
  std::filesystem::path dir_;
  std::filesystem::path dataDirAsGiven_;
  std::filesystem::path content_;
  platform::ManualClock device_{platform::DateTime::fromCivil(2026, 6, 1, 12)};
  std::unique_ptr<GameWindow> window_;
};

}  // namespace coinrig::app
