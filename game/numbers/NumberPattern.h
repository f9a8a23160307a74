// The number formatter: every number the game shows as text goes through here.
//
// A pattern is named by its literal text, which is also what the preferences
// "formatString" and "shopFormat" hold:
//   "0.0"      fixed point, all integer digits and exactly one decimal (1234.56 -> 1234.6)
//   "0"        whole number, all integer digits (9999.5 -> 10000)
//   "0.000E0"  scientific, three decimals, bare exponent (12345.6 -> 1.235E4, 0.04 -> 4.000E-2)
//   "##.#"     compact: no leading zero, the decimal only when it is not 0 (0.5 -> .5,
//              12.04 -> 12, a value that rounds to 0 -> empty text)
//   "0.00L"    letters: thousands, millions, ... with two decimals and the power's letters,
//              K, M, B, T, then aa, ab, ... az, ba, ... (1234.5 -> 1.23K, 1e15 -> 1.00aa,
//              999.99 -> 999.99, 999.995 -> 1.00K, 0 -> 0.00)
//   ""         general form: up to 15 or 7 significant digits without trailing zeros,
//              exponent form (1E+15, 5E-05) for more integer digits than that or below 0.0001
// Any other text, such as a damaged preference, is written in the general form: a number
// on screen is always better than none, and the preference layer reports the bad value.
//
// Rounding happens twice, both times with halves away from zero: first the exact value of
// the number is rounded to its precision class (15 significant digits for doubles, 7 for
// floats; further integer digits print as zeros), then that result is rounded at the
// pattern's last shown digit. A result whose shown digits are all zero has no minus sign.
// NaN prints "NaN", infinities "Infinity" and "-Infinity". No pattern groups digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace coinrig {

// The letters notation's pattern, as the preferences hold it.
inline constexpr std::string_view kLettersPattern = "0.00L";

// Significant decimal digits kept from the value: 15 for doubles, 7 for floats.
enum class Precision { Double, Single };

// The platform's number conventions. The game never sets them; the platform layer does.
struct NumberConventions {
    std::string decimalSeparator = ".";
    std::string minusSign = "-";
};

// Process-wide conventions used by every call below. Not synchronised: the game formats
// on its one frame-loop thread, and the conventions are set at start-up.
const NumberConventions& numberConventions();
void setNumberConventions(NumberConventions conventions);

// Appends the text of `value` to `out`. Allocates nothing beyond growing `out`, so a
// reused buffer with enough capacity makes this allocation-free. With Precision::Single
// the value is expected to be a float widened to double.
void appendNumber(std::string& out, double value, Precision precision, std::string_view pattern);
// The same by the decimal path alone, without the integer shortcut appendNumber takes for
// whole numbers of floats (the tests hold the shortcut to it).
void appendNumberInFull(std::string& out, double value, Precision precision, std::string_view pattern);

// The whole number that "0" writes for a float from 0.1 up to 10^7 (the heat and usage
// labels), without writing it; false for any other value. The same value gives the same
// number, so a label can keep its text while the number stays.
bool wholeOfFloat(double value, std::uint32_t& whole);

std::string formatNumber(double value, std::string_view pattern);  // Precision::Double
std::string formatNumber(float value, std::string_view pattern);   // Precision::Single

}  // namespace coinrig
