/*
 * Reads animation clips from a directory of JSON files into a two-level map, by family and then by
 * index, and works out what a layer shows at a given time. Loading splits each file name into its
 * key, parses the text strictly, checks the pictures it names and then stores the clip. Layers
 * hold no clock: the caller passes the clip time, so one clip can serve several animations at
 * different points.
 */
#include "coinrig/frontend/Clips.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace coinrig::frontend {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string& ClipLayer::pictureAt(double seconds) const {
  // Frames win over a single picture when a layer has both; without a positive rate the first
  // frame stays up.
  if (frames.empty() || fps <= 0) return frames.empty() ? picture : frames.front();
  const double step = std::floor(seconds * fps);
  const auto n = static_cast<double>(frames.size());
  // With 4 frames at 2 fps, -0.5 seconds is step -1, which wraps to -1 + 4 = frame 3; a plain
  // remainder would give a negative index.
  const double wrapped = step - std::floor(step / n) * n;  // also right for negative time
  return frames[static_cast<std::size_t>(wrapped)];
}

float ClipLayer::angleAt(double seconds) const {
  // Reduced in double before narrowing, so the angle stays fine-grained after a long run. The sign
  // of the spin is kept: -540 for 0.75 seconds is -405, which gives -45.
  return static_cast<float>(std::fmod(seconds * spin, 360.0));
}

namespace {

bool readNumber(const json& layer, const char* key, float& out, std::string& error) {
  // An absent key is no mistake: `out` keeps the default of its field, such as a scale of 1.
  if (!layer.contains(key)) return true;
  const json& v = layer[key];
  if (!v.is_number() || !std::isfinite(v.get<double>())) {
    error = std::string("'") + key + "' must be a number";
    return false;
  }
  out = v.get<float>();
  return true;
}

bool readLayer(const json& layer, ClipLayer& out, std::string& error) {
  if (!layer.is_object()) return error = "a layer must be an object", false;
  for (const auto& [key, value] : layer.items()) {
    // Unknown keys are refused so that a misspelt one is reported instead of silently leaving its
    // default.
    if (key != "picture" && key != "frames" && key != "fps" && key != "spin" && key != "scale")
      return error = "unknown key '" + key + "'", false;
  }
  if (layer.contains("picture")) {
    if (!layer["picture"].is_string()) return error = "'picture' must be a string", false;
    out.picture = layer["picture"].get<std::string>();
  }
  if (layer.contains("frames")) {
    if (!layer["frames"].is_array()) return error = "'frames' must be an array of pictures", false;
    for (const json& frame : layer["frames"]) {
      if (!frame.is_string()) return error = "'frames' must be an array of pictures", false;
      out.frames.push_back(frame.get<std::string>());
    }
  }
  if (out.picture.empty() && out.frames.empty()) return error = "a layer needs a picture or frames", false;
  if (!readNumber(layer, "fps", out.fps, error) || !readNumber(layer, "spin", out.spin, error) ||
      !readNumber(layer, "scale", out.scale, error))
    return false;
  if (out.fps < 0 || out.scale < 0) return error = "'fps' and 'scale' cannot be negative", false;
  return true;
}

// "fan_6" -> ("fan", 6).
bool splitName(const std::string& stem, std::string& family, int& index) {
  // The last underscore splits the name, so a family may contain underscores itself: "case_fan_6"
  // gives "case_fan" and 6.
  const auto underscore = stem.rfind('_');
  if (underscore == std::string::npos || underscore == 0) return false;
  const char* first = stem.data() + underscore + 1;
  const char* last = stem.data() + stem.size();
  auto [ptr, ec] = std::from_chars(first, last, index);
  // The digits must run to the end of the name: "fan_6a" and "fan_" are both refused.
  if (ec != std::errc{} || ptr != last || first == last) return false;
  family = stem.substr(0, underscore);
  return true;
}

}  // namespace

bool ClipLibrary::parse(std::string_view text, Clip& out, std::string& error) {
  // Parsing without exceptions: malformed text comes back as a discarded value, tested next.
  const json data = json::parse(text, nullptr, false);
  if (data.is_discarded()) return error = "not valid JSON", false;
  if (!data.is_object() || !data.contains("layers") || !data["layers"].is_array() ||
      data.size() != 1)
    return error = "expected {\"layers\": [...]}", false;
  Clip clip;
  std::size_t i = 0;
  for (const json& layer : data["layers"]) {
    ClipLayer parsed;
    if (!readLayer(layer, parsed, error)) {
      // Puts the layer's position, counted from 0, before the reason, as in "layers/1: a layer
      // must be an object".
      error = "layers/" + std::to_string(i) + ": " + error;
      return false;
    }
    clip.layers.push_back(std::move(parsed));
    ++i;
  }
  // `out` is written only once every layer has passed, so a failed parse leaves the caller's clip
  // as it was.
  out = std::move(clip);
  return true;
}

ClipLibrary::ClipLibrary(const fs::path& dir, const runtime::Resources& resources,
                         platform::Log& log) {
  std::error_code ec;
  // The error code keeps a missing or unreadable directory from throwing; the library then just
  // holds what was read so far.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& file = it->path();
    if (file.extension() != ".json") continue;
    const std::string name = file.filename().string();
    std::string family;
    int index = 0;
    if (!splitName(file.stem().string(), family, index)) {
      log.error("Animation clip " + name + ": the name must be FAMILY_INDEX.json");
      continue;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Clip clip;
    std::string error;
    if (!in || !parse(text.str(), clip, error)) {
      log.error("Animation clip " + name + ": " + (in ? error : "cannot be read"));
      continue;
    }
    for (const ClipLayer& layer : clip.layers) {
      if (!layer.picture.empty() && !resources.hasPicture(layer.picture))
        log.error("Animation clip " + name + ": no picture '" + layer.picture + "'");
      for (const std::string& frame : layer.frames)
        if (!resources.hasPicture(frame)) log.error("Animation clip " + name + ": no picture '" + frame + "'");
    }
    add(std::move(family), index, std::move(clip));
  }
}

const Clip* ClipLibrary::find(std::string_view family, int index) const {
  auto f = clips_.find(family);
  if (f == clips_.end()) return nullptr;
  auto c = f->second.find(index);
  // The pointer stays good while other clips are added, since map nodes do not move; adding the
  // same family and index again overwrites the clip it points to.
  return c == f->second.end() ? nullptr : &c->second;
}

void ClipLibrary::add(std::string family, int index, Clip clip) {
  clips_[std::move(family)][index] = std::move(clip);
}

std::size_t ClipLibrary::size() const {
  std::size_t n = 0;
  for (const auto& [family, clips] : clips_) n += clips.size();
  return n;
}

}  // namespace coinrig::frontend
