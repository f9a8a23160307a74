#include "coinrig/platform/Log.h"

#include <deque>
#include <utility>

#include <fmt/format.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace coinrig::platform {
namespace {

constexpr const char* kLinePattern = "[%Y-%m-%d %H:%M:%S.%e] [%l] %v";

spdlog::level::level_enum spdlogLevel(LogLevel level) {
  return level == LogLevel::Error ? spdlog::level::err : spdlog::level::info;
}

}  // namespace

struct AppLog::Impl {
  std::shared_ptr<spdlog::logger> logger;
  // The lines not taken yet, a line that came again in a row kept once with its count: a
  // repeat costs no copy of its text.
  struct Run {
    std::string line;
    std::size_t times = 0;
  };
  std::deque<Run> recent;
  std::size_t recentLines = 0;  // the runs' times added up
  std::size_t droppedLines = 0;
  // The last line stored and how often it came again since: a line that repeats unchanged
  // (the best-score report, every second) is stored once with a count.
  std::string lastLine;
  LogLevel lastLevel = LogLevel::Info;
  std::size_t repeats = 0;

  void store(LogLevel level, std::string_view line) {
    logger->log(spdlogLevel(level), spdlog::string_view_t(line.data(), line.size()));
  }
  void storeRepeats() {
    if (repeats == 0) return;
    store(lastLevel, fmt::format("(the line above repeated {} more times)", repeats));
    repeats = 0;
  }

  void remember(std::string_view line) {
    if (recentLines == kMaxRecentLines) {
      if (--recent.front().times == 0) recent.pop_front();
      --recentLines;
      ++droppedLines;
    }
    if (!recent.empty() && recent.back().line == line) {
      ++recent.back().times;
    } else {
      recent.push_back({std::string(line), 1});
    }
    ++recentLines;
  }
};

AppLog::AppLog(const std::filesystem::path& file, bool toStderr)
    : impl_(std::make_unique<Impl>()) {
  std::vector<spdlog::sink_ptr> sinks;
  std::string fileError;
  if (!file.empty()) {
    try {
      // The current file and one older one: a game left running for months keeps at most
      // about twice kMaxFileSize of log on the device.
      sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_st>(file.string(), kMaxFileSize, 1));
    } catch (const std::exception& e) {
      fileError = e.what();
    }
  }
  // Without its file the log would vanish; standard error is the place of last resort.
  if (toStderr || !fileError.empty()) {
    sinks.push_back(std::make_shared<spdlog::sinks::stderr_sink_st>());
  }
  // Not registered with spdlog's global registry: each AppLog owns its logger outright.
  impl_->logger = std::make_shared<spdlog::logger>("coinrig", sinks.begin(), sinks.end());
  impl_->logger->set_pattern(kLinePattern);
  impl_->logger->set_level(spdlog::level::info);
  impl_->logger->flush_on(spdlog::level::info);
  if (!fileError.empty()) {
    error(fmt::format("Cannot open log file {}: {}; logging to standard error only",
                      file.string(), fileError));
  }
}

AppLog::~AppLog() {
  try {
    flush();
  } catch (...) {
    // A log that cannot write its last count must not end the program on its way out.
  }
}

void AppLog::flush() { impl_->storeRepeats(); }

void AppLog::write(LogLevel level, std::string_view line) {
  Impl& impl = *impl_;
  if (level == impl.lastLevel && line == impl.lastLine && !impl.lastLine.empty()) {
    // Counted now, stored when the line changes, the log ends, or the count grows large.
    if (++impl.repeats == kMaxRepeatsPerLine) impl.storeRepeats();
  } else {
    impl.storeRepeats();
    impl.store(level, line);
    impl.lastLine.assign(line);
    impl.lastLevel = level;
  }
  impl.remember(line);
}

std::vector<std::string> AppLog::takeRecent() {
  std::vector<std::string> lines;
  lines.reserve(impl_->recentLines + 1);
  if (impl_->droppedLines > 0) {
    lines.push_back(fmt::format("({} earlier lines dropped)", impl_->droppedLines));
  }
  for (Impl::Run& run : impl_->recent) {
    for (std::size_t i = 1; i < run.times; ++i) lines.push_back(run.line);
    lines.push_back(std::move(run.line));
  }
  impl_->recent.clear();
  impl_->recentLines = 0;
  impl_->droppedLines = 0;
  return lines;
}

void MemoryLog::write(LogLevel level, std::string_view line) {
  lines.emplace_back(line);
  levels.push_back(level);
}

}  // namespace coinrig::platform
