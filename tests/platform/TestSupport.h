#pragma once

#include <stdlib.h>

#include <time.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "coinrig/platform/Scheduler.h"

namespace coinrig::platform::test {

// A new, empty directory under the system's temporary directory: "<prefix>XXXXXX", made by
// mkdtemp. Never a name built from the process id: a test process that crashed or was killed
// leaves its directory behind, and the id comes round again to a later test, which would
// start on the other test's save files.
inline std::filesystem::path makeFreshDirectory(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  return pattern;
}

// The device's zone for one scope (TZ), the old one put back after it, as a traveller's phone
// changes it. POSIX zone texts need no zone files: "JST-9" is nine hours east of UTC. The
// WebAssembly build's C library takes its zone from the JavaScript engine instead.
class ZoneOverride {
 public:
  explicit ZoneOverride(const char* zone) {
    if (const char* old = getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneOverride() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ZoneOverride(const ZoneOverride&) = delete;
  ZoneOverride& operator=(const ZoneOverride&) = delete;

 private:
  std::optional<std::string> old_;
};

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir() : path_(makeFreshDirectory("coinrig-platform-")) {}
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::vector<std::uint8_t> bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

inline std::string textOf(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// A scheduler whose time moves only when a test advances it. Callbacks run in due order,
// those due at the same time in the order they were scheduled, and callbacks scheduled by
// a callback run in the same advance when they fall due within it.
class TestScheduler final : public Scheduler {
 public:
  void schedule(Ticks delay, std::function<void()> callback) override {
    queue_.emplace(Key{now_ + (delay > 0 ? delay : 0), nextSequence_++}, std::move(callback));
  }

  void advance(Ticks ticks) {
    const Ticks end = now_ + ticks;
    while (!queue_.empty() && queue_.begin()->first.due <= end) {
      auto node = queue_.extract(queue_.begin());
      now_ = node.key().due;
      node.mapped()();
    }
    now_ = end;
  }
  void runDue() { advance(0); }

  Ticks now() const { return now_; }
  std::size_t pending() const { return queue_.size(); }

 private:
  struct Key {
    Ticks due;
    std::uint64_t sequence;
    bool operator<(const Key& other) const {
      return due != other.due ? due < other.due : sequence < other.sequence;
    }
  };
  std::map<Key, std::function<void()>> queue_;
  Ticks now_ = 0;
  std::uint64_t nextSequence_ = 0;
};

}  // namespace coinrig::platform::test
