#pragma once

// Helpers for the shell's script tests: a script built line by line that remembers where each
// printing command's output lands, and the small screen of test fixtures.

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

#include "ScriptHarness.h"

namespace coinrig::app {

// Screen data of several menus, a Mute with an unusual authored state and a short dialog.
inline std::filesystem::path shellFixtureContent() { return COINRIG_SHELL_FIXTURES "/content"; }

class Script {
 public:
  Script& run(const std::string& line) {
    text_ += line + '\n';
    return *this;
  }
  // A command that prints one line; the index of that line in the output.
  std::size_t print(const std::string& line) {
    text_ += line + '\n';
    return printed_++;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::size_t printed_ = 0;
};

// The y coordinate of an `element` line's world position.
inline float positionY(const nlohmann::json& element) { return element.at("position").at(1).get<float>(); }

}  // namespace coinrig::app
