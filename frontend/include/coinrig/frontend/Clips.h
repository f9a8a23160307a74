#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "coinrig/platform/Log.h"
#include "coinrig/runtime/Resources.h"

namespace coinrig::frontend {

// One picture of a clip, drawn over the element's rectangle (shrunk by `scale` about its
// centre). It turns at `spin` degrees per second (counter-clockwise when positive), or steps
// through `frames` at `fps`, both times the animation's playback speed.
struct ClipLayer {
  std::string picture;
  std::vector<std::string> frames;
  float fps = 0;
  float spin = 0;
  float scale = 1;

  // The picture shown `seconds` of clip time in.
  const std::string& pictureAt(double seconds) const;
  float angleAt(double seconds) const;
};

struct Clip {
  std::vector<ClipLayer> layers;
};

// The animation clips in content/animations: the file "fan_6.json" is clip family "fan"
// played while the animation's "index" is 6.
//
//   {"layers": [{"picture": "anim/fan_frame"},
//               {"picture": "anim/fan_blades", "spin": -540, "scale": 0.9}]}
//
// A bad file is logged and left out; a layer naming a missing picture is logged and kept
// (it draws nothing).
class ClipLibrary {
 public:
  ClipLibrary() = default;
  ClipLibrary(const std::filesystem::path& dir, const runtime::Resources& resources,
              platform::Log& log);

  const Clip* find(std::string_view family, int index) const;
  // Parses one clip; on a mistake returns false with the reason.
  static bool parse(std::string_view text, Clip& out, std::string& error);
  void add(std::string family, int index, Clip clip);
  std::size_t size() const;

 private:
  std::map<std::string, std::map<int, Clip>, std::less<>> clips_;
};

}  // namespace coinrig::frontend
