#include "coinrig/runtime/Resources.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string_view>
#include <system_error>

namespace coinrig::runtime {

namespace fs = std::filesystem;

namespace {

bool isPictureFile(std::string_view name) {
  // "x.svg" is a picture; ".svg" alone is a hidden file with no extension.
  return name.size() > 4 && (name.ends_with(".svg") || name.ends_with(".png"));
}

// Adds the pictures below `dir`, named from `prefix` ("gpus/"), one readdir pass a folder:
// the start builds this catalogue, and a directory iterator's path objects for each of its
// few hundred files cost more than the rest of it. Links to folders are not followed.
void addPictures(const std::string& dir, const std::string& prefix,
                 std::unordered_set<std::string, TextHash, std::equal_to<>>& out,
                 int depth) {
  if (depth > 64) return;
  DIR* folder = ::opendir(dir.c_str());
  if (folder == nullptr) return;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + '/' + entry->d_name;
    bool folderHere = entry->d_type == DT_DIR;
    bool file = entry->d_type == DT_REG;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      if (::lstat(path.c_str(), &info) == 0) folderHere = S_ISDIR(info.st_mode);
    }
    if (!folderHere && !file && entry->d_type != DT_DIR) {
      struct stat info {};
      file = ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    }
    if (folderHere) {
      addPictures(path, prefix + entry->d_name + '/', out, depth + 1);
    } else if (file && isPictureFile(name)) {
      out.insert(prefix + std::string(name.substr(0, name.size() - 4)));
    }
  }
  ::closedir(folder);
}

}  // namespace

Resources::Resources(fs::path contentDir, fs::path soundsDir)
    : contentDir_(std::move(contentDir)), soundsDir_(std::move(soundsDir)) {
  addPictures((contentDir_ / "pictures").string(), "", pictures_, 0);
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
  std::error_code ec;
  if (!soundsDir_.empty()) {
    fs::path file = soundsDir_ / (std::string(clip) + ".opus");
    if (fs::exists(file, ec)) return file;
  }
  for (const char* extension : {".opus", ".ogg", ".wav"}) {
    fs::path file = contentDir_ / "sounds" / (std::string(clip) + extension);
    if (fs::exists(file, ec)) return file;
  }
  return {};
}

}  // namespace coinrig::runtime
