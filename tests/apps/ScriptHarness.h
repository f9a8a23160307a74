#pragma once

#include <atomic>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "ScriptDriver.h"
#include "GameHost.h"

namespace coinrig::app {

// Runs scripts against the real content in a temporary data directory that lives as long as
// the harness, so a second run sees what the first one left.
class ScriptHarness {
 public:
  ScriptHarness() {
    static std::atomic<int> counter{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("coinrig-script-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
  }
  ~ScriptHarness() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  struct Result {
    int status = 0;
    std::vector<nlohmann::json> lines;
  };

  Result run(const std::string& script, ScriptOptions options = {}) {
    options.dataDir = dir_;
    if (options.contentDir.empty()) options.contentDir = COINRIG_TEST_CONTENT_DIR;
    std::istringstream in(script);
    std::ostringstream out;
    Result result;
    result.status = runScript(in, out, options);
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) result.lines.push_back(nlohmann::json::parse(line));
    return result;
  }

  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

}  // namespace coinrig::app
