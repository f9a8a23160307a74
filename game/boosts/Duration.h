#pragma once

// A span of time as the player reads it: "45 s", "3 min 20 s", "1 h 02 min".

#include <cstdint>
#include <string>

namespace coinrig::game {

inline std::string spokenDuration(std::int64_t seconds) {
  const auto two = [](std::int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  if (seconds < 0) seconds = 0;
  const std::int64_t hours = seconds / 3600;
  const std::int64_t minutes = seconds / 60 % 60;
  if (hours > 0) return std::to_string(hours) + " h " + two(minutes) + " min";
  if (minutes > 0) return std::to_string(minutes) + " min " + two(seconds % 60) + " s";
  return std::to_string(seconds) + " s";
}

}  // namespace coinrig::game
