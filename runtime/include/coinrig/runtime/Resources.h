#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>

#include "coinrig/runtime/TextHash.h"

namespace coinrig::runtime {

// The content the game addresses by path: pictures ("gpus/gpu3" for
// content/pictures/gpus/gpu3.svg or .png) and sound clips: NAME.opus in the folder of encoded
// sounds the build makes, else content/sounds/NAME.opus, .ogg or .wav.
class Resources {
 public:
  Resources() = default;
  explicit Resources(std::filesystem::path contentDir, std::filesystem::path soundsDir = {});

  const std::filesystem::path& contentDir() const { return contentDir_; }
  bool hasPicture(std::string_view path) const;
  // The file behind a picture path, or empty.
  std::filesystem::path pictureFile(std::string_view path) const;
  std::filesystem::path soundFile(std::string_view clip) const;

 private:
  std::filesystem::path contentDir_;
  std::filesystem::path soundsDir_;
  std::unordered_set<std::string, TextHash, std::equal_to<>> pictures_;
};

}  // namespace coinrig::runtime
