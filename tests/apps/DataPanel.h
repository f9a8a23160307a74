#pragma once

// A copy of the game's content with one panel more, added in the screen data alone: a
// button that opens it (key "P") and, inside it, a control that closes it. No code of the
// game knows either, so the keys and the back gesture can only find them through the data.

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

namespace coinrig::app {

inline constexpr const char* kDataPanel = R"({
 "name": "fixture",
 "children": [
  {"name": "fixture_open", "position": [540, 1000], "size": [200, 200], "image": {"color": [1, 0, 0, 1]},
   "key": "P", "tap": [{"show": "fixture_panel"}]},
  {"name": "fixture_panel", "active": false, "position": [540, 960], "size": [800, 800],
   "image": {"color": [0, 0, 1, 1]},
   "children": [
    {"name": "fixture_close", "position": [300, 300], "size": [132, 132], "image": {"picture": "ui/close"},
     "closes": true, "tap": [{"hide": "fixture_panel"}]}
   ]}
 ]
})";

// The content folder made under `dir`: the game's own, the panel drawn last, on top.
inline std::filesystem::path contentWithDataPanel(const std::filesystem::path& gameContent,
                                                  const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  const fs::path content = dir / "content-with-panel";
  fs::copy(gameContent, content, fs::copy_options::recursive);
  std::ofstream(content / "screens" / "data_panel.json") << kDataPanel;
  const fs::path mainFile = content / "screens" / "main.json";
  nlohmann::json screen = nlohmann::json::parse(std::ifstream(mainFile));
  screen["root"]["children"][0]["children"].push_back({{"include", "data_panel.json"}});
  std::ofstream(mainFile) << screen.dump(1);
  return content;
}

}  // namespace coinrig::app
