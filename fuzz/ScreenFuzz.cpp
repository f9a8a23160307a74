// Feeds arbitrary screen data to the screen loader, with the game's components registered.
// The input is the screen file, optionally followed by part files for its includes, each
// after a line "--- NAME" (NAME relative to the screen's folder):
//
//   {"root": {"children": [{"include": "parts/a.json"}]}}
//   --- parts/a.json
//   {"name": "a"}
//
// The files are written to a scratch folder and loaded from there, as the game does. A load
// either gives a screen or throws ScreenDataError naming the file; anything else is a fault.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "GameHost.h"
#include "ScratchFolder.h"
#include "coinrig/runtime/Screen.h"
#include "coinrig/runtime/ScreenData.h"

namespace {

namespace fs = std::filesystem;
using namespace coinrig;

struct Setup {
  fs::path root = fuzz::scratchFolder("coinrig-fuzz-screens-");
  fs::path screens = root / "screens";
  app::GameHost host{[this] {
    app::HostOptions options;
    options.dataDir = root / "data";
    options.contentDir = COINRIG_FUZZ_CONTENT_DIR;
    options.logToStderr = false;
    options.syncFiles = false;
    return options;
  }()};
  ~Setup() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

Setup& setup() {
  static Setup instance;
  return instance;
}

// Names made only of plain path parts, so the scratch folder is never left.
bool plainName(std::string_view name) {
  if (name.empty() || name.size() > 64 || name.front() == '/' || name.back() == '/') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '.' || c == '/';
    if (!ok) return false;
  }
  for (const auto& part : fs::path(name)) {
    if (part.empty() || part == "." || part == "..") return false;
  }
  return name != "screen.json";
}

void writeFile(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Writes the screen file and its part files; returns the screen file's path.
fs::path writeBundle(const fs::path& dir, std::string_view input) {
  static constexpr std::string_view kMarker = "\n--- ";
  auto next = input.find(kMarker);
  writeFile(dir / "screen.json", input.substr(0, next));
  while (next != std::string_view::npos) {
    const auto nameStart = next + kMarker.size();
    const auto nameEnd = input.find('\n', nameStart);
    if (nameEnd == std::string_view::npos) break;
    next = input.find(kMarker, nameEnd);
    const std::string_view name = input.substr(nameStart, nameEnd - nameStart);
    const std::string_view body =
        input.substr(nameEnd + 1, next == std::string_view::npos ? std::string_view::npos : next - nameEnd - 1);
    if (plainName(name)) writeFile(dir / name, body);
  }
  return dir / "screen.json";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Setup& s = setup();
  std::error_code ec;
  fs::remove_all(s.screens, ec);
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const fs::path file = writeBundle(s.screens, input);
  try {
    auto screen = runtime::loadScreen(s.host.runtime(), file, 1, 1);
    if (screen == nullptr) std::abort();
  } catch (const runtime::ScreenDataError& e) {
    // The message starts with the file it is about.
    if (std::string_view(e.what()).find(s.screens.string()) != 0) {
      std::fprintf(stderr, "error message names no file: %s\n", e.what());
      std::abort();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the loader let through: %s\n", e.what());
    std::abort();
  }
  return 0;
}
