#pragma once

// Helpers for the shell's script tests: the small screen of test fixtures.

#include <string>

#include <nlohmann/json.hpp>

#include "ScriptHarness.h"

namespace coinrig::app {

// Screen data of several menus, a Mute with an unusual authored state and a short dialog.
inline std::filesystem::path shellFixtureContent() { return COINRIG_SHELL_FIXTURES "/content"; }


// The y coordinate of an `element` line's world position.
inline float positionY(const nlohmann::json& element) { return element.at("position").at(1).get<float>(); }

}  // namespace coinrig::app
