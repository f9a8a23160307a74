#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace coinrig::platform {

enum class LogLevel { Info, Error };

// One line per event. Lines never reach the player's screen.
class Log {
 public:
  virtual ~Log() = default;
  virtual void write(LogLevel level, std::string_view line) = 0;
  void info(std::string_view line) { write(LogLevel::Info, line); }
  void error(std::string_view line) { write(LogLevel::Error, line); }
};

// The application log: every line goes to standard error (unless quiet) and to a log file,
// and is also kept in memory until taken, for `coinrig script`'s `log` command.
//
// The file is bounded: past kMaxFileSize it becomes "<name>.1.<ext>" (replacing the older
// one) and a new file starts. A line that repeats unchanged is stored once, followed by
// "(the line above repeated N more times)" when another line comes, the log ends or N
// reaches kMaxRepeatsPerLine; takeRecent still gives every repetition.
class AppLog final : public Log {
 public:
  static constexpr std::size_t kMaxFileSize = 1'000'000;
  static constexpr std::size_t kMaxRepeatsPerLine = 100'000;
  // About a megabyte of text: a long session that nobody reads the log of holds no more.
  static constexpr std::size_t kMaxRecentLines = 10'000;
  // An empty path writes no file. The file is appended to; one that cannot be opened is
  // reported in the log, and the lines then go to standard error even when quiet.
  AppLog(const std::filesystem::path& file, bool toStderr);
  ~AppLog() override;
  void write(LogLevel level, std::string_view line) override;
  // The lines written since the previous call (text only, without level or time). At most
  // kMaxRecentLines are kept; when older ones had to go, the first line says how many.
  std::vector<std::string> takeRecent();
  // Stores the count of a line that is still repeating, as the log's end does: for a process
  // that ends without destroying the log (GameHost::endForExit).
  void flush();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Keeps every line; for tests.
class MemoryLog final : public Log {
 public:
  void write(LogLevel level, std::string_view line) override;
  std::vector<std::string> lines;
  std::vector<LogLevel> levels;
};

}  // namespace coinrig::platform
