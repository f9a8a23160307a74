// Feeds arbitrary script lines to `coinrig script`'s driver on the real screens. Every line
// either runs or ends the run with one JSON error; every line printed is JSON; nothing may
// escape as an exception, overflow or crash.
//
// Two kinds of line are left out so that an input stays quick and stays in its scratch
// folder: `screenshot` (it writes where it is told) and `advance` or `frames` beyond a few
// seconds of game time (their ranges are tested by the driver's own tests).

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ScratchFolder.h"
#include "ScriptDriver.h"

namespace {

namespace fs = std::filesystem;
using namespace coinrig;

constexpr int kMaxLines = 64;

struct Scratch {
  fs::path dir = fuzz::scratchFolder("coinrig-fuzz-script-");
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Whether a line is one of those left out (see above).
bool leftOut(std::string_view line) {
  const auto start = line.find_first_not_of(" \t\r\v\f");
  if (start == std::string_view::npos) return false;
  line.remove_prefix(start);
  const auto end = line.find_first_of(" \t\r\v\f");
  const std::string_view command = line.substr(0, end);
  if (command == "screenshot") return true;
  if (command != "advance" && command != "frames") return false;
  if (end == std::string_view::npos) return false;
  std::string_view rest = line.substr(end);
  rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t\r\v\f")));
  double value = 0;
  const auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (ec == std::errc::result_out_of_range) return false;  // rejected at once
  return ec == std::errc{} && ptr != rest.data() && value > (command == "advance" ? 5.0 : 300.0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scratch scratch;
  // Emptied, not made again: the folder stays the one mkdtemp made.
  std::error_code ec;
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(scratch.dir, ec)) left.push_back(entry.path());
  for (const fs::path& path : left) fs::remove_all(path, ec);

  app::ScriptOptions options;
  options.dataDir = scratch.dir;
  options.contentDir = COINRIG_FUZZ_CONTENT_DIR;
  options.syncFiles = false;
  std::ostringstream out;
  try {
    app::ScriptSession session(options, out);
    std::string_view input(reinterpret_cast<const char*>(data), size);
    int lineNumber = 0;
    while (!input.empty() && lineNumber < kMaxLines) {
      const auto end = input.find('\n');
      const std::string line(input.substr(0, end));
      input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
      ++lineNumber;
      if (leftOut(line)) continue;
      if (!session.run(line, lineNumber)) break;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the driver let through: %s\n", e.what());
    std::abort();
  }
  std::istringstream printed(out.str());
  for (std::string line; std::getline(printed, line);) {
    if (!nlohmann::json::accept(line)) {
      std::fprintf(stderr, "printed a line that is not JSON: %s\n", line.c_str());
      std::abort();
    }
  }
  return 0;
}
