// The real `coinrig` program: its headless commands start without SDL2's libraries, and the
// window and the script's screenshot load the window's module when they are asked for (a
// symbol the module needs and the program lacks shows up here, not in a player's hands).

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ScriptHarness.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string output;  // standard output and error
};

// Runs a shell command line with the dynamic loader saying which files it opens (its lines
// name each library it maps, "file=libSDL2-2.0.so.0").
Outcome run(const std::string& command) {
  Outcome r;
  FILE* pipe = ::popen(("export LD_DEBUG=files; { " + command + "; } 2>&1").c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.output.append(buffer, n);
  r.status = ::pclose(pipe);
  return r;
}

bool loaded(const Outcome& r, const std::string& library) {
  return r.output.find("file=" + library) != std::string::npos ||
         r.output.find("/" + library) != std::string::npos;
}

bool isPng(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string head(8, '\0');
  in.read(head.data(), 8);
  return in && head == "\x89PNG\r\n\x1a\n";
}

const std::string kCoinrig = COINRIG_BINARY;

TEST(WindowModuleTest, HeadlessCommandsLoadNoSdl) {
  coinrig::app::ScriptHarness h;
  for (const std::string& command :
       {kCoinrig + " --version",
        "printf 'launch main\\nadvance 2\\ninspect Score\\nquit\\n' | " + kCoinrig + " script --data-dir " +
            h.dir().string()}) {
    const Outcome r = run(command);
    EXPECT_EQ(r.status, 0) << command << "\n" << r.output.substr(0, 2000);
    EXPECT_FALSE(loaded(r, "libSDL2")) << command;
    EXPECT_FALSE(loaded(r, "coinrig_sdl")) << command;
  }
}

TEST(WindowModuleTest, ScriptScreenshotLoadsTheModule) {
  coinrig::app::ScriptHarness h;
  const fs::path shot = h.dir() / "shot.png";
  const Outcome r = run("printf 'launch main\\nadvance 1\\nscreenshot " + shot.string() + "\\nquit\\n' | " + kCoinrig +
                    " script --data-dir " + (h.dir() / "data").string());
  EXPECT_EQ(r.status, 0) << r.output.substr(0, 2000);
  EXPECT_TRUE(loaded(r, "coinrig_sdl"));
  EXPECT_TRUE(isPng(shot));
}

TEST(WindowModuleTest, WindowScreenshotLoadsTheModule) {
  coinrig::app::ScriptHarness h;
  const fs::path shot = h.dir() / "window.png";
  const Outcome r = run("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + kCoinrig + " --data-dir " +
                    (h.dir() / "data").string() + " --main --no-sound --screenshot " + shot.string() + " --after 0.3");
  EXPECT_EQ(r.status, 0) << r.output.substr(0, 2000);
  EXPECT_TRUE(loaded(r, "coinrig_sdl"));
  EXPECT_TRUE(loaded(r, "libSDL2"));
  EXPECT_TRUE(isPng(shot));
}

}  // namespace
