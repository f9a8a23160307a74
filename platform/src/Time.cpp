/*
 * Converts between seconds, ticks, calendar dates and ISO text. A DateTime counts ticks from the
 * start of year 1, while the date arithmetic underneath counts days from 1970, so fromCivil() and
 * toIso() shift by kDaysFrom1970ToYearOne in opposite directions. parseIso() checks the text and
 * its ranges before it hands the parts to fromCivil(), which checks nothing itself.
 */
#include "coinrig/platform/Time.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include <fmt/format.h>

namespace coinrig::platform {
namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;

// Rounds down where plain division rounds towards zero: -1 over 86400 gives -1, not 0. Dates
// before an epoch need this to land in the right day or era.
constexpr std::int64_t floorDiv(std::int64_t value, std::int64_t divisor) {
  const std::int64_t quotient = value / divisor;
  return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// Days from 1970-01-01 to the given proleptic Gregorian date (Howard Hinnant's algorithm,
// which counts from 1 March so that the leap day ends the year).
constexpr std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
  // Months outside 1 to 12 carry into the year: month 14 of 2023 becomes month 2 of 2024. The year
  // must be adjusted first, while month still holds its original value.
  year += floorDiv(month - 1, 12);
  month = month - 12 * floorDiv(month - 1, 12);
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = floorDiv(year, 400);
  const std::int64_t yearOfEra = year - era * 400;
  // Five months from March on always hold 153 days, which this formula spreads out: 1 March gives
  // 0 and 29 February gives 337 + 28 = 365.
  const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era is 400 years or 146097 days, after which the calendar repeats; 719468 is the distance
  // from 1 March of year 0 to 1970-01-01.
  return era * 146'097 + dayOfEra - 719'468;
}

struct CivilDate {
  std::int64_t year;
  int month;
  int day;
};

// The inverse of daysFromCivil(), for dates already in range.
CivilDate civilFromDays(std::int64_t daysSince1970) {
  const std::int64_t shifted = daysSince1970 + 719'468;
  const std::int64_t era = floorDiv(shifted, 146'097);
  const std::int64_t dayOfEra = shifted - era * 146'097;
  // Takes the leap days out before dividing by 365. On the era's last day, 146096, that leaves
  // 146096 - 100 + 4 - 1 = 145999 and so year 399; a bare division would give 400.
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  const int month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  // January and February belong to the year that began the March before, so they get one added
  // back.
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

// A constant, so other files may use dates while they start up.
constexpr std::int64_t kDaysFrom1970ToYearOne = daysFromCivil(1, 1, 1);
static_assert(kDaysFrom1970ToYearOne == -719'162);

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table.
int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads `count` digits at `pos`; false if any of them is not a digit.
bool readDigits(const std::string& text, std::size_t pos, std::size_t count, int& value) {
  // The caller makes sure the text is long enough. On failure value may hold the digits read so
  // far.
  value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (!isDigit(text[i])) return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// Reads ".f" to ".fffffff" starting at `pos` as ticks.
bool readFraction(const std::string& text, std::size_t pos, Ticks& ticks) {
  const std::size_t digits = text.size() - pos - 1;
  if (text[pos] != '.' || digits < 1 || digits > 7) return false;
  int value = 0;
  if (!readDigits(text, pos + 1, digits, value)) return false;
  // Pads to seven digits: ".25" reads as 25 and is multiplied by ten five times, giving 2500000
  // ticks.
  ticks = value;
  for (std::size_t i = digits; i < 7; ++i) ticks *= 10;
  return true;
}

}  // namespace

Ticks ticksFromSeconds(double seconds) {
  // NaN would pass both limit checks below and reach a cast that is undefined for it.
  if (std::isnan(seconds)) return 0;
  const double ticks = std::round(seconds * static_cast<double>(kTicksPerSecond));
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  constexpr double kLimit = 9'223'372'036'854'775'808.0;
  if (ticks >= kLimit) return std::numeric_limits<Ticks>::max();
  // Strictly less, since -2^63 itself fits; infinities are clamped here and above.
  if (ticks < -kLimit) return std::numeric_limits<Ticks>::min();
  return static_cast<Ticks>(ticks);
}

double secondsFromTicks(Ticks ticks) {
  return static_cast<double>(ticks) / static_cast<double>(kTicksPerSecond);
}

DateTime DateTime::fromCivil(int year, int month, int day, int hour, int minute, int second) {
  // Subtracting the negative offset adds days: 1970-01-01 becomes day 719162.
  const std::int64_t days = daysFromCivil(year, month, day) - kDaysFrom1970ToYearOne;
  const std::int64_t seconds =
      days * kSecondsPerDay + std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second;
  return DateTime{seconds * kTicksPerSecond};
}

bool DateTime::parseIso(const std::string& text, DateTime& out) {
  constexpr std::size_t kBaseLength = 19;  // YYYY-MM-DDTHH:MM:SS
  if (text.size() < kBaseLength) return false;
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':') {
    return false;
  }
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  if (!readDigits(text, 0, 4, year) || !readDigits(text, 5, 2, month) ||
      !readDigits(text, 8, 2, day) || !readDigits(text, 11, 2, hour) ||
      !readDigits(text, 14, 2, minute) || !readDigits(text, 17, 2, second)) {
    return false;
  }
  Ticks fraction = 0;
  // Whatever follows the seconds must be a fraction, so a trailing "Z" or zone offset is refused.
  if (text.size() > kBaseLength && !readFraction(text, kBaseLength, fraction)) return false;
  // The month is checked before daysInMonth() uses it. Out is written only once everything has
  // passed.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) ||
      hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  out = DateTime{fromCivil(year, month, day, hour, minute, second).ticks + fraction};
  return true;
}

std::string DateTime::toIso() const {
  // Rounding down keeps ticksOfDay from going negative: tick -1 is the last tick of the day before
  // year 1 begins.
  const std::int64_t days = floorDiv(ticks, kTicksPerDay);
  const Ticks ticksOfDay = ticks - days * kTicksPerDay;
  const CivilDate date = civilFromDays(days + kDaysFrom1970ToYearOne);
  const std::int64_t secondOfDay = ticksOfDay / kTicksPerSecond;
  const Ticks fraction = ticksOfDay % kTicksPerSecond;
  std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", date.year, date.month,
                                 date.day, secondOfDay / 3600, secondOfDay / 60 % 60,
                                 secondOfDay % 60);
  // Whole seconds get no fraction; otherwise all seven digits are written, zeros included, a form
  // parseIso() reads back.
  if (fraction != 0) text += fmt::format(".{:07}", fraction);
  return text;
}

}  // namespace coinrig::platform
