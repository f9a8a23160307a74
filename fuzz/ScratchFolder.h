#pragma once

// The fuzz targets' scratch folders.

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace coinrig::fuzz {

// A new folder "<prefix>XXXXXX" (mkdtemp) in memory where there is /dev/shm, never one named
// after the process id: a run that crashed leaves its folder behind, and a later process given
// the same id would start on its files.
inline std::filesystem::path scratchFolder(const std::string& prefix) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / (prefix + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror(("cannot create " + pattern).c_str());
    std::abort();
  }
  return pattern;
}

}  // namespace coinrig::fuzz
