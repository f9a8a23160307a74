#include "GameWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "GraphicsHardware.h"
#include "KeyActions.h"
#include "coinrig/runtime/Access.h"
#include "SaveTransferTexts.h"
#include "coinrig/platform/Clock.h"
#include "coinrig/platform/FileSystem.h"
#include "shell/SaveTransfer.h"
#include "coinrig/frontend/Offscreen.h"

namespace coinrig::app {

using frontend::Vec2;

namespace {

constexpr platform::Ticks kMaxFrameStep = platform::kTicksPerSecond / 4;

// The window's game reads the device's own clock: after a stall the dates and the
// overclock's end are those of the device, while game time moves at most a quarter second
// a frame.
HostOptions onDeviceClock(HostOptions host) {
  static platform::SystemClock device;
  if (host.deviceClock == nullptr) host.deviceClock = &device;
  return host;
}

// The folder that holds the data directory, however it was named: "rig/" and "." are the
// data directory itself to parent_path().
std::filesystem::path folderAround(const std::filesystem::path& dataDir) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::absolute(dataDir, ec);
  if (ec) dir = dataDir;
  dir = dir.lexically_normal();
  if (!dir.has_filename() && dir.has_relative_path()) dir = dir.parent_path();
  return dir.parent_path();
}

}  // namespace

bool displayAvailable() {
  auto set = [](const char* name) {
    const char* value = SDL_getenv(name);
    return value != nullptr && *value != '\0';
  };
  return set("SDL_VIDEODRIVER") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

GameWindow::GameWindow(const WindowOptions& options) : options_(options), host_(onDeviceClock(options.host)) {
  std::string error;
  if (!frontend::startLibraries(error)) throw WindowError(error);
  // SDL falls back to drawing nowhere when there is no display; only an explicit choice
  // (SDL_VIDEODRIVER, as the tests make) may do that.
  const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
  const bool explicitDriver = chosen != nullptr && *chosen != '\0';
  if (!displayAvailable()) throw WindowError("no display");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw WindowError(std::string("no display (") + SDL_GetError() + ")");
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!explicitDriver && driver != nullptr &&
      (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw WindowError("no display");
  }
  window_ = SDL_CreateWindow("Coin Rig", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             std::max(options.width, 90), std::max(options.height, 160),
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    error = std::string("cannot open a window (") + SDL_GetError() + ")";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw WindowError(error);
  }
  SDL_SetWindowMinimumSize(window_, 180, 320);
  const auto hardwareBehind = [this] { return graphicsHardwareBehind(window_); };
  if (drawsWithSoftwareRenderer(SDL_GetHint(SDL_HINT_RENDER_DRIVER), hardwareBehind)) {
    // GL emulated on the processor would hold about 100 MB more than SDL's own software
    // renderer, and draw no faster; that one draws straight into the window's pixels.
    host_.log().info("No graphics hardware behind the display: drawing with the software renderer");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  } else {
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  }
  if (sdlRenderer_ == nullptr) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (sdlRenderer_ == nullptr) {
    error = std::string("cannot draw in the window (") + SDL_GetError() + ")";
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw WindowError(error);
  }
  renderer_ = std::make_unique<frontend::Renderer>(sdlRenderer_, host_.runtime().resources(), host_.log());
  if (options.sound) audio_ = std::make_unique<frontend::Audio>(host_.runtime().resources(), host_.log());
  fitShape();
  try {
    host_.launch(options.startScreen);
  } catch (const std::exception& e) {
    startError_ = e.what();
    host_.log().error("Cannot start the game: " + startError_);
    exitStatus_ = 1;
    quit_ = true;
  }
}

GameWindow::~GameWindow() {
  audio_.reset();
  if (host_.running()) host_.quit();
  renderer_.reset();
  if (sdlRenderer_ != nullptr) SDL_DestroyRenderer(sdlRenderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

GameWindow::Sizes GameWindow::sizes() const {
  Sizes s;
  SDL_GetWindowSize(window_, &s.windowWidth, &s.windowHeight);
  SDL_GetRendererOutputSize(sdlRenderer_, &s.pixelWidth, &s.pixelHeight);
  return s;
}

Vec2 GameWindow::toInterface(int windowX, int windowY) const {
  const Sizes s = sizes();
  const frontend::Viewport view = frontend::Viewport::letterbox(s.pixelWidth, s.pixelHeight, host_.runtime().shape().canvas);
  return view.toInterface(
      {static_cast<float>(windowX) * static_cast<float>(s.pixelWidth) / static_cast<float>(std::max(s.windowWidth, 1)),
       static_cast<float>(windowY) * static_cast<float>(s.pixelHeight) / static_cast<float>(std::max(s.windowHeight, 1))});
}

Vec2 GameWindow::toWindow(Vec2 interfacePoint) const {
  const Sizes s = sizes();
  const Vec2 pixel = frontend::Viewport::letterbox(s.pixelWidth, s.pixelHeight, host_.runtime().shape().canvas).toPixels(interfacePoint);
  return {pixel.x * static_cast<float>(s.windowWidth) / static_cast<float>(std::max(s.pixelWidth, 1)),
          pixel.y * static_cast<float>(s.windowHeight) / static_cast<float>(std::max(s.pixelHeight, 1))};
}

std::array<int, 4> GameWindow::pixelAt(Vec2 interfacePoint) const {
  int pw = 1;
  int ph = 1;
  SDL_GetRendererOutputSize(sdlRenderer_, &pw, &ph);
  const Vec2 p = frontend::Viewport::letterbox(pw, ph, host_.runtime().shape().canvas).toPixels(interfacePoint);
  const SDL_Rect one{static_cast<int>(p.x), static_cast<int>(p.y), 1, 1};
  Uint32 value = 0;
  if (SDL_RenderReadPixels(sdlRenderer_, &one, SDL_PIXELFORMAT_ARGB8888, &value, 4) != 0) return {-1, -1, -1, -1};
  return {static_cast<int>((value >> 16) & 0xff), static_cast<int>((value >> 8) & 0xff),
          static_cast<int>(value & 0xff), static_cast<int>(value >> 24)};
}

void GameWindow::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_KEYDOWN:
      if (event.key.keysym.sym == SDLK_TAB && (event.key.keysym.mod & KMOD_SHIFT) != 0) {
        pressKey(host_, "Shift+Tab");
      } else if (pressKey(host_, SDL_GetKeyName(event.key.keysym.sym)) == KeyOutcome::Quit) {
        quit_ = true;
      }
      break;
    case SDL_WINDOWEVENT:
      // The player may be about to close the game from outside, or the system to end it.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST || event.window.event == SDL_WINDOWEVENT_HIDDEN ||
          event.window.event == SDL_WINDOWEVENT_MINIMIZED)
        host_.flushSaves();
      break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_TERMINATING:
      host_.flushSaves();
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT) host_.input().pointerDown(mouse_ = toInterface(event.button.x, event.button.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT) host_.input().pointerUp(mouse_ = toInterface(event.button.x, event.button.y));
      break;
    case SDL_MOUSEMOTION:
      mouse_ = toInterface(event.motion.x, event.motion.y);
      host_.input().pointerMove(mouse_);
      break;
    case SDL_DROPFILE:
      importDropped(event.drop.file);
      SDL_free(event.drop.file);
      break;
    case SDL_MOUSEWHEEL:
      host_.input().wheel(mouse_, static_cast<float>(event.wheel.y));
      break;
    default:
      break;
  }
}

void GameWindow::takeSaveRequest() {
  if (host_.answerSaveRequest()) return;
  game::SaveTransfer* transfer = host_.saveTransfer();
  if (transfer == nullptr) return;
  const std::string request = transfer->takeRequest();
  if (request == "import") {
    transfer->showStatus("Drop a save archive (.tar) on the window to import it");
  } else if (request == "export") {
    std::string error;
    const std::vector<std::uint8_t> archive = host_.exportSaveArchive(error);
    // Beside the data directory, where a player finds it: "coinrig-save-2026-03-01-093000.tar",
    // stamped by the device's clock, which the window's game reads (the host's virtual clock
    // only follows game time).
    std::string stamp = host_.wallClock().localNow().toIso().substr(0, 19);
    for (char& c : stamp) c = c == 'T' ? '-' : c == ':' ? '\0' : c;
    stamp.erase(std::remove(stamp.begin(), stamp.end(), '\0'), stamp.end());
    const std::filesystem::path file = folderAround(host_.dataDir()) / ("coinrig-save-" + stamp + ".tar");
    // Written here and now, not queued with the saves: the save writer takes every write as
    // done and retries a failed one for ever, and the player is told where the file is.
    platform::RealFileSystem disk(options_.host.syncFiles);
    if (!archive.empty() && disk.writeAtomic(file, archive, error)) {
      transfer->showStatus(savedTo(file.string()));
    } else {
      transfer->showStatus(notExported(error));
    }
  }
}

// Asked first: the question shows what replaces what, and import_confirm swaps it in.
void GameWindow::importDropped(const char* path) {
  std::string error;
  const auto bytes = host_.files().readAll(path, error);
  if (bytes && host_.askImport(*bytes, path, error)) return;
  if (game::SaveTransfer* transfer = host_.saveTransfer()) transfer->showStatus(importOutcome(false, path, error));
}

void GameWindow::fitShape() {
  // The screen is laid out for the window's shape, as a phone's page is for the phone's.
  int width = 1;
  int height = 1;
  SDL_GetWindowSize(window_, &width, &height);
  host_.runtime().setShape(runtime::ScreenShape::ofPixels(static_cast<float>(width), static_cast<float>(height)));
}

bool GameWindow::step(platform::Ticks dt) {
  for (SDL_Event event; SDL_PollEvent(&event) != 0;) handle(event);
  if (quit_) return false;
  fitShape();

  gameTime_ += std::clamp<platform::Ticks>(dt, 0, kMaxFrameStep);
  if (host_.running()) host_.runtime().runFrame(std::max(gameTime_, host_.loop().now()));
  takeSaveRequest();

  // The focus ring follows its control; without focus the view is left alone.
  auto& access = host_.runtime().extension<runtime::AccessView>();
  if (access.focus() >= 0) access.update(renderer_->drawList());
  renderer_->setFocusRing(access.focusRect());
  renderer_->draw(host_.runtime().screen(), host_.loop().now());
  if (audio_) audio_->update(host_.runtime().screen());
  if (options_.screenshot && !shotTaken_ &&
      platform::secondsFromTicks(gameTime_) >= options_.screenshotAfter) {
    takeScreenshot();
    return false;
  }
  SDL_RenderPresent(sdlRenderer_);
  return !quit_;
}

void GameWindow::takeScreenshot() {
  shotTaken_ = true;
  quit_ = true;
  int pw = 1;
  int ph = 1;
  SDL_GetRendererOutputSize(sdlRenderer_, &pw, &ph);
  std::string error;
  if (!frontend::saveScreenshot(host_.runtime().screen(), host_.loop().now(),
                                host_.runtime().resources(), host_.log(), *options_.screenshot, pw, ph, error)) {
    host_.log().error("Screenshot: " + error);
    exitStatus_ = 1;
  }
}

int GameWindow::run() {
  const Uint64 frequency = SDL_GetPerformanceFrequency();
  Uint64 last = SDL_GetPerformanceCounter();
  while (!quit_) {
    const Uint64 now = SDL_GetPerformanceCounter();
    const auto dt = static_cast<platform::Ticks>(static_cast<double>(now - last) * platform::kTicksPerSecond / static_cast<double>(frequency));
    last = now;
    if (!step(dt)) break;
    // Without vsync a software window would spin; about 60 frames a second is plenty.
    const double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / static_cast<double>(frequency);
    if (spent < 1.0 / 60) SDL_Delay(static_cast<Uint32>((1.0 / 60 - spent) * 1000));
  }
  return exitStatus_;
}

int runWindow(const WindowOptions& options, std::ostream& err) {
  auto noWindow = [&](const char* why) {
    err << "coinrig: cannot open the game window: " << why
        << "; without a display play headless with `coinrig script` (see docs/scripting.md)\n";
    return 1;
  };
  // Checked before the game starts, so a run without a display leaves no data behind.
  if (!displayAvailable()) return noWindow("no display");
  std::unique_ptr<GameWindow> window;
  try {
    window = std::make_unique<GameWindow>(options);
  } catch (const WindowError& e) {
    return noWindow(e.what());
  }
  const int status = window->run();
  if (!window->startError().empty()) err << "coinrig: cannot start the game: " << window->startError() << '\n';
  return status;
}

bool screenshot(GameHost& host, const std::string& file, std::string& error) {
  return frontend::saveScreenshot(host.runtime().screen(), host.loop().now(), host.runtime().resources(), host.log(),
                                  file, static_cast<int>(std::lround(host.runtime().shape().canvas.x)),
                                  static_cast<int>(std::lround(host.runtime().shape().canvas.y)), error);
}

namespace {

// Linked into a program or loaded as the module, the window code makes itself known.
const WindowFunctions kWindowFunctions{&runWindow, &screenshot};
[[maybe_unused]] const bool kProvided = (provideWindowFunctions(&kWindowFunctions), true);

}  // namespace

}  // namespace coinrig::app
