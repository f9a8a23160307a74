#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "../platform/TestSupport.h"
#include "GameHost.h"
#include "ScriptDriver.h"

namespace coinrig::app {

// The command that printed an output line, as a script spells it: "inspect Score",
// "element cpu_0", "prefs". Every printing command names itself in its first key.
inline std::string commandOf(const nlohmann::json& line) {
  if (!line.is_object()) return {};
  for (const char* named : {"inspect", "element", "rect"}) {
    if (line.contains(named)) return std::string(named) + " " + line.at(named).get<std::string>();
  }
  if (line.contains("error")) return "error";
  return line.empty() ? std::string() : line.begin().key();
}

// A command with its words one space apart, as commandOf spells it.
inline std::string normalized(std::string_view command) {
  std::istringstream words{std::string(command)};
  std::string out;
  for (std::string word; words >> word;) out += (out.empty() ? "" : " ") + word;
  return out;
}

// A printing command of a script and how many times the same command printed before it.
struct Printed {
  std::string command;
  std::size_t occurrence = 0;
};

// A script built command by command; each printing command gives back where its output is.
class Script {
 public:
  // Commands, one or more lines; what they print still counts for the outputs after them.
  Script& run(const std::string& commands) {
    std::istringstream lines(commands);
    for (std::string line; std::getline(lines, line);) ++printed_[normalized(line)];
    text_ += commands + '\n';
    return *this;
  }
  Printed print(const std::string& command) {
    text_ += command + '\n';
    const std::string key = normalized(command);
    return Printed{key, printed_[key]++};
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::map<std::string, std::size_t> printed_;
};

// Runs scripts against the real content in a temporary data directory that lives as long as
// the harness, so a second run sees what the first one left.
class ScriptHarness {
 public:
  ScriptHarness() : dir_(platform::test::makeFreshDirectory("coinrig-script-")) {}
  ~ScriptHarness() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  struct Result {
    int status = 0;
    std::vector<nlohmann::json> lines;
    // The notes of `tap NAME` on elements a finger could not have touched, kept apart so
    // that they move no other output.
    std::vector<nlohmann::json> taps;
    // The output of `command` as a script spells it ("inspect Score", "element cpu_0",
    // "prefs"), the `occurrence`-th time it printed. Other lines in between do not move it.
    const nlohmann::json& out(std::string_view command, std::size_t occurrence = 0) const {
      const std::string wanted = normalized(command);
      std::size_t seen = 0;
      for (const auto& line : lines) {
        if (commandOf(line) == wanted && seen++ == occurrence) return line;
      }
      throw std::out_of_range("no output number " + std::to_string(occurrence) + " of '" + wanted + "' among " +
                              std::to_string(lines.size()) + " lines");
    }
    const nlohmann::json& operator[](const Printed& printed) const { return out(printed.command, printed.occurrence); }
    // How many times `command` printed.
    std::size_t count(std::string_view command) const {
      const std::string wanted = normalized(command);
      std::size_t n = 0;
      for (const auto& line : lines) n += commandOf(line) == wanted ? 1 : 0;
      return n;
    }
  };

  Result run(const std::string& script, ScriptOptions options = {}) {
    options.dataDir = dir_;
    if (options.contentDir.empty()) options.contentDir = COINRIG_TEST_CONTENT_DIR;
    std::istringstream in(script);
    std::ostringstream out;
    Result result;
    result.status = runScript(in, out, options);
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
      nlohmann::json parsed = nlohmann::json::parse(line);
      const bool tapNote = parsed.is_object() && parsed.contains("tap") && parsed.contains("touchable");
      (tapNote ? result.taps : result.lines).push_back(std::move(parsed));
    }
    return result;
  }

  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

}  // namespace coinrig::app
