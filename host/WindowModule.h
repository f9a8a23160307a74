#pragma once

// The window and the offscreen screenshots need SDL2 and the eighty-odd libraries it brings,
// which take longer to map than the rest of a headless run. `coinrig` keeps them in a module
// of their own (coinrig_sdl) and loads it the first time a window or a screenshot is asked
// for; programs that link the window code directly (the tests) have it at hand at once.

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "GameHost.h"

namespace coinrig::app {

struct WindowOptions {
  HostOptions host;
  int width = 540;   // the window's size in pixels at the start; it can be resized
  int height = 960;
  int startScreen = 0;  // 0 the opening screen, 1 straight to the main screen
  bool sound = true;
  // Saves what the window shows after this much game time, then quits.
  std::optional<std::filesystem::path> screenshot;
  double screenshotAfter = 0;
};

struct WindowFunctions {
  // `coinrig` with no subcommand: the window, or one line on `err` when there is no display.
  int (*runWindow)(const WindowOptions& options, std::ostream& err);
  // The host's current screen as a PNG of the whole canvas; false with the reason in `error`.
  bool (*screenshot)(GameHost& host, const std::string& file, std::string& error);
};

// The window code, loading its module on first use; null with the reason in `error` when this
// build has no window or the module cannot be loaded.
const WindowFunctions* windowFunctions(std::string& error);

// What the window code calls as it starts (linked in, or as the module is loaded).
void provideWindowFunctions(const WindowFunctions* functions);

}  // namespace coinrig::app
