#include "coinrig/runtime/Resources.h"

#include <system_error>

namespace coinrig::runtime {

namespace fs = std::filesystem;

Resources::Resources(fs::path contentDir) : contentDir_(std::move(contentDir)) {
  const fs::path pictures = contentDir_ / "pictures";
  std::error_code ec;
  for (fs::recursive_directory_iterator it(pictures, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const fs::path& file = it->path();
    if (file.extension() != ".svg" && file.extension() != ".png") continue;
    fs::path relative = file.lexically_relative(pictures);
    relative.replace_extension();
    pictures_.insert(relative.generic_string());
  }
}

bool Resources::hasPicture(std::string_view path) const { return pictures_.contains(path); }

fs::path Resources::pictureFile(std::string_view path) const {
  if (!hasPicture(path)) return {};
  for (const char* extension : {".svg", ".png"}) {
    fs::path file = contentDir_ / "pictures" / (std::string(path) + extension);
    std::error_code ec;
    if (fs::exists(file, ec)) return file;
  }
  return {};
}

fs::path Resources::soundFile(std::string_view clip) const {
  for (const char* extension : {".wav", ".ogg"}) {
    fs::path file = contentDir_ / "sounds" / (std::string(clip) + extension);
    std::error_code ec;
    if (fs::exists(file, ec)) return file;
  }
  return {};
}

}  // namespace coinrig::runtime
