#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace coinrig::runtime {

// The content the game addresses by path: pictures ("gpus/gpu3" for
// content/pictures/gpus/gpu3.svg or .png) and sound clips (content/sounds/NAME.wav or .ogg).
class Resources {
 public:
  Resources() = default;
  explicit Resources(std::filesystem::path contentDir);

  const std::filesystem::path& contentDir() const { return contentDir_; }
  bool hasPicture(std::string_view path) const;
  // The file behind a picture path, or empty.
  std::filesystem::path pictureFile(std::string_view path) const;
  std::filesystem::path soundFile(std::string_view clip) const;

 private:
  std::filesystem::path contentDir_;
  std::set<std::string, std::less<>> pictures_;
};

}  // namespace coinrig::runtime
