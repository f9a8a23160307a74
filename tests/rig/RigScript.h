#pragma once

// Helpers for the rig tests: the real content with stand-in pictures, optionally with the case's
// authored starting look inverted, so that "left as it was" and "set" tell apart.

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "RecordScript.h"

namespace coinrig::app {

// The content has no pictures for the cards, coolers and fans yet; a picture path without a
// picture reads as none, so a copy gets an empty stand-in for every path the rig may load.
// Each numbered family goes well past the numbers in use, so a wrong number still shows.
inline void addStandInPictures(const std::filesystem::path& content) {
  const auto pictures = content / "pictures";
  auto add = [&](const std::string& path) {
    std::filesystem::create_directories((pictures / path).parent_path());
    std::ofstream(pictures / (path + ".svg")) << "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
  };
  for (int i = 0; i <= 60; ++i) {
    const std::string n = std::to_string(i);
    add("gpus/gpu" + n);
    add("coolers/cooler" + n);
    add("AIO/aio_" + n);
    add("CaseFans/casefan_" + n);
    add("CaseFans/casefan_" + n + "_vertical");
  }
}

// Walks an element tree, calling `visit` on every element object.
template <class F>
void forEachElement(nlohmann::json& element, F&& visit) {
  visit(element);
  if (element.contains("children")) {
    for (auto& child : element["children"]) forEachElement(child, visit);
  }
}

// The case with every authored start that the rig components may change turned round: the
// processor fan's animation off, the all-in-one and case-fan animations on, and the slots,
// slot buttons, fans and the all-in-one element shown where they start hidden and hidden where
// they start shown.
inline void invertCaseStart(const std::filesystem::path& content) {
  const auto file = content / "screens" / "main" / "case.json";
  nlohmann::json rig = nlohmann::json::parse(std::ifstream(file));
  forEachElement(rig, [](nlohmann::json& e) {
    const std::string name = e.value("name", "");
    const bool visibility = name.starts_with("ram_slot_") || name.starts_with("gpu_slot_") ||
                            name == "gpu2_card" || name == "aio" || name.ends_with("_fan");
    // gpu_slot_two only holds the second card: the slot component knows the card itself.
    if (visibility && !name.ends_with("_text") && name != "cpu_fan" && name != "gpu_slot_two") {
      e["active"] = !e.value("active", true);
    }
    if (e.contains("animation")) {
      e["animation"]["enabled"] = !e["animation"].value("enabled", true);
    }
  });
  std::ofstream(file) << rig.dump();
}

// A copy of the real content, made once per test program and kept while it runs.
inline const std::filesystem::path& rigContent(bool inverted) {
  static ScriptHarness holder;
  static const std::filesystem::path paths[2] = {
      [] {
        auto dir = holder.dir() / "content";
        std::filesystem::copy(COINRIG_TEST_CONTENT_DIR, dir, std::filesystem::copy_options::recursive);
        addStandInPictures(dir);
        return dir;
      }(),
      [] {
        auto dir = holder.dir() / "content-inverted";
        std::filesystem::copy(COINRIG_TEST_CONTENT_DIR, dir, std::filesystem::copy_options::recursive);
        addStandInPictures(dir);
        invertCaseStart(dir);
        return dir;
      }(),
  };
  return paths[inverted ? 1 : 0];
}

inline ScriptOptions rigOptions(bool inverted = false) {
  ScriptOptions options;
  options.contentDir = rigContent(inverted);
  return options;
}

// Every run's first error, or nothing, for assertion messages.
inline std::string lastLine(const ScriptHarness::Result& result) {
  return result.lines.empty() ? std::string("(no output)") : result.lines.back().dump();
}

}  // namespace coinrig::app
