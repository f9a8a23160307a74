#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "GameHost.h"
#include "WindowModule.h"
#include "coinrig/frontend/Audio.h"
#include "coinrig/frontend/Renderer.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace coinrig::app {


// No display to open a window on, or SDL could not make one.
struct WindowError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The desktop game: a resizable portrait window that shows the game, turns the mouse into
// taps and drags and plays its sounds; the simulated services' screens are screen data.
class GameWindow {
 public:
  explicit GameWindow(const WindowOptions& options);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Plays on real time until the window closes, Escape or the screenshot. Returns the exit status.
  int run();

  // One frame `dt` of game time after the previous one: pending events, the game's frame,
  // the drawing, the sound. False once the player has quit.
  bool step(platform::Ticks dt);

  GameHost& host() { return host_; }
  SDL_Window* sdlWindow() const { return window_; }
  SDL_Renderer* sdlRenderer() const { return sdlRenderer_; }
  const frontend::Renderer& renderer() const { return *renderer_; }
  const frontend::Audio* audio() const { return audio_.get(); }
  // Why the game did not start (bad screen data), or empty.
  const std::string& startError() const { return startError_; }
  // Where an interface point lands in the window, in the window's own coordinates (what
  // mouse events carry).
  frontend::Vec2 toWindow(frontend::Vec2 interfacePoint) const;
  // The colour of the last drawn frame at an interface point: red, green, blue, alpha.
  std::array<int, 4> pixelAt(frontend::Vec2 interfacePoint) const;

 private:
  // The window's size in window coordinates and its output's in pixels (1 when unknown).
  struct Sizes {
    int windowWidth = 1, windowHeight = 1, pixelWidth = 1, pixelHeight = 1;
  };
  Sizes sizes() const;
  void handle(const SDL_Event& event);
  void fitShape();
  frontend::Vec2 toInterface(int windowX, int windowY) const;
  void takeScreenshot();
  // The statistics panel's export and import controls: the archive goes beside the data
  // directory; an archive dropped on the window is imported.
  void takeSaveRequest();
  void importDropped(const char* path);

  WindowOptions options_;
  GameHost host_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdlRenderer_ = nullptr;
  std::unique_ptr<frontend::Renderer> renderer_;
  std::unique_ptr<frontend::Audio> audio_;
  frontend::Vec2 mouse_;
  platform::Ticks gameTime_ = 0;
  bool quit_ = false;
  bool shotTaken_ = false;
  int exitStatus_ = 0;
  std::string startError_;
};

// Whether a window can be shown: an X11 or Wayland display, or a video driver chosen in
// SDL_VIDEODRIVER.
bool displayAvailable();

// `coinrig` with no subcommand: the window, or one line on `err` when there is no display.
int runWindow(const WindowOptions& options, std::ostream& err);

// The script's `screenshot FILE`: the host's current screen, offscreen.
bool screenshot(GameHost& host, const std::string& file, std::string& error);

}  // namespace coinrig::app
