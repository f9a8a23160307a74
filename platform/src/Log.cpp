#include "coinrig/platform/Log.h"

#include <deque>
#include <utility>

#include <fmt/format.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>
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
  std::deque<std::string> recent;
  std::size_t droppedLines = 0;

  void remember(std::string_view line) {
    if (recent.size() == kMaxRecentLines) {
      recent.pop_front();
      ++droppedLines;
    }
    recent.emplace_back(line);
  }
};

AppLog::AppLog(const std::filesystem::path& file, bool toStderr)
    : impl_(std::make_unique<Impl>()) {
  std::vector<spdlog::sink_ptr> sinks;
  std::string fileError;
  if (!file.empty()) {
    try {
      sinks.push_back(
          std::make_shared<spdlog::sinks::basic_file_sink_st>(file.string(), false));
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

AppLog::~AppLog() = default;

void AppLog::write(LogLevel level, std::string_view line) {
  impl_->logger->log(spdlogLevel(level), spdlog::string_view_t(line.data(), line.size()));
  impl_->remember(line);
}

std::vector<std::string> AppLog::takeRecent() {
  std::vector<std::string> lines;
  lines.reserve(impl_->recent.size() + 1);
  if (impl_->droppedLines > 0) {
    lines.push_back(fmt::format("({} earlier lines dropped)", impl_->droppedLines));
  }
  for (std::string& line : impl_->recent) lines.push_back(std::move(line));
  impl_->recent.clear();
  impl_->droppedLines = 0;
  return lines;
}

void MemoryLog::write(LogLevel level, std::string_view line) {
  lines.emplace_back(line);
  levels.push_back(level);
}

}  // namespace coinrig::platform
