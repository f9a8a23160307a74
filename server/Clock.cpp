/*
 * Turns UTC milliseconds into calendar days and back. Week starts and date texts both reduce a
 * time to a whole day number counted from 1970-01-01 and work on that, so the time of day drops
 * out.
 */
#include "server/Clock.h"

#include <chrono>

#include <fmt/format.h>

namespace coinrig::server {
namespace {

constexpr UnixMillis kDay = 86'400'000;

// Floor division, so times before 1970 fall on the right day.
UnixMillis dayOf(UnixMillis t) { return t >= 0 ? t / kDay : -((-t + kDay - 1) / kDay); }

}  // namespace

UnixMillis SystemClock::now() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

UnixMillis weekStart(UnixMillis t) {
  const UnixMillis day = dayOf(t);
  // 1970-01-01 was a Thursday: three days after a Monday.
  const UnixMillis sinceMonday = ((day + 3) % 7 + 7) % 7;
  // Day 4, Monday 1970-01-05, gives sinceMonday 0 and begins its own week; day 0 gives 3, so its
  // week begins on day -3, 1969-12-29.
  return (day - sinceMonday) * kDay;
}

std::string civilDate(UnixMillis t) {
  const auto days = std::chrono::sys_days{std::chrono::days{dayOf(t)}};
  const std::chrono::year_month_day ymd{days};
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
}

UnixMillis fromCivil(int year, unsigned month, unsigned day) {
  const std::chrono::sys_days days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
  return static_cast<UnixMillis>(days.time_since_epoch().count()) * kDay;
}

}  // namespace coinrig::server
