#pragma once

// A span of time as the player reads it: "45 s", "3 min 20 s", "1 h 02 min".

#include <cstdint>
#include <string>

namespace coinrig::game {

inline std::string spokenDuration(std::int64_t seconds) {
  // Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) on "literal" + string.
  const auto two = [](std::string& out, std::int64_t n) {
    if (n < 10) out += '0';
    out += std::to_string(n);
  };
  if (seconds < 0) seconds = 0;
  const std::int64_t hours = seconds / 3600;
  const std::int64_t minutes = seconds / 60 % 60;
  std::string out;
  if (hours > 0) {
    out = std::to_string(hours);
    out += " h ";
    two(out, minutes);
    out += " min";
  } else if (minutes > 0) {
    out = std::to_string(minutes);
    out += " min ";
    two(out, seconds % 60);
    out += " s";
  } else {
    out = std::to_string(seconds);
    out += " s";
  }
  return out;
}

}  // namespace coinrig::game
