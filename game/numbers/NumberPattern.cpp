#include "numbers/NumberPattern.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <version>

namespace coinrig {
namespace {

constexpr int kDoubleDigits = 15;
constexpr int kSingleDigits = 7;
// The kept digits plus the one that decides their rounding: with halves going away from
// zero, a first dropped digit of 5 or more rounds up whatever follows it, so the exact
// digits past that one never matter.
constexpr int kMaxDigits = kDoubleDigits + 1;

// Extra correctly rounded digits asked for past the ones we need. Unless they all come
// out 0, the rounding of the conversion cannot have carried into the needed digits.
constexpr int kGuardDigits = 3;

// Room for "d." + kMaxDigits + kGuardDigits digits + "e-308".
constexpr std::size_t kScientificCapacity = 32;
// Room for the exact fixed-point text of any double: at most 309 integer digits, or
// "0." followed by at most 1074 fraction digits.
constexpr std::size_t kExactCapacity = 1088;

// A finite non-negative decimal: `count` significant digits (as characters), the first
// one worth 10^exponent. A count of 0 is the value zero.
struct Decimal {
    std::array<char, kMaxDigits> digits{};
    int count = 0;
    int exponent = 0;
};

enum class Pattern { Fixed, Whole, Scientific, Compact, Letters, General };

Pattern parsePattern(std::string_view text)
{
    if (text == "0.0") {
        return Pattern::Fixed;
    }
    if (text == "0") {
        return Pattern::Whole;
    }
    if (text == "0.000E0") {
        return Pattern::Scientific;
    }
    if (text == "##.#") {
        return Pattern::Compact;
    }
    if (text == kLettersPattern) {
        return Pattern::Letters;
    }
    // The empty pattern and any unknown text, such as a damaged preference.
    return Pattern::General;
}

NumberConventions& conventionsStorage()
{
    static NumberConventions conventions;
    return conventions;
}

// `magnitude` (finite, above zero) as mantissa * 2^exponent with an odd mantissa.
struct BinaryValue {
    std::uint64_t mantissa = 0;
    int exponent = 0;
};

BinaryValue decompose(double magnitude)
{
    constexpr int kMantissaBits = 52;
    constexpr std::uint64_t kImplicitBit = std::uint64_t{1} << kMantissaBits;
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const int biasedExponent = static_cast<int>(bits >> kMantissaBits) & 0x7ff;
    BinaryValue value{bits & (kImplicitBit - 1), -1074};
    if (biasedExponent != 0) {
        value.mantissa |= kImplicitBit;
        value.exponent = biasedExponent - 1075;
    }
    const int trailingZeros = std::countr_zero(value.mantissa);
    value.mantissa >>= trailingZeros;
    value.exponent += trailingZeros;
    return value;
}

// Number of binary fraction digits of `magnitude`, which is also the number of decimal
// fraction digits of its exact expansion.
int fractionDigitCount(double magnitude)
{
    const int exponent = decompose(magnitude).exponent;
    return exponent < 0 ? -exponent : 0;
}

// The first `count` significant digits of `magnitude` (finite, above zero), truncated,
// by integer arithmetic. Works when the value is an integer part below 2^64 plus a
// fraction of at most 60 bits (ten times it still fits 64 bits): doubles from about
// 0.004 and floats from about 7e-12, up to 1.8e19, which covers every balance, price,
// rate and temperature the game shows in play.
bool truncatedDigitsInteger(double magnitude, int count, Decimal& number)
{
    constexpr int kMaxFractionBits = 60;
    const BinaryValue value = decompose(magnitude);
    if (value.exponent < -kMaxFractionBits ||
        (value.exponent > 0 && std::bit_width(value.mantissa) + value.exponent > 64)) {
        return false;
    }
    const int fractionBits = value.exponent < 0 ? -value.exponent : 0;
    const std::uint64_t fractionMask = (std::uint64_t{1} << fractionBits) - 1;
    const std::uint64_t integerPart =
        value.exponent < 0 ? value.mantissa >> fractionBits : value.mantissa << value.exponent;
    std::uint64_t fraction = value.mantissa & fractionMask;

    number.count = 0;
    number.exponent = -1;
    if (integerPart != 0) {
        std::array<char, 20> text{};
        const auto converted = std::to_chars(text.data(), text.data() + text.size(), integerPart);
        const int length = static_cast<int>(converted.ptr - text.data());
        number.exponent = length - 1;
        number.count = std::min(length, count);
        std::copy_n(text.data(), number.count, number.digits.data());
    }
    while (number.count < count && fraction != 0) {
        fraction *= 10;
        const char digit = static_cast<char>('0' + (fraction >> fractionBits));
        fraction &= fractionMask;
        if (number.count == 0 && digit == '0') {
            --number.exponent;
            continue;
        }
        number.digits[number.count++] = digit;
    }
    std::fill(number.digits.begin() + number.count, number.digits.begin() + count, '0');
    number.count = count;
    return true;
}

// Floating-point to_chars with a precision. A library without it (the libc++ of the
// WebAssembly build) has C's printf, which the standard defines that to_chars by: the same
// correctly rounded digits of the exact value, in the "C" locale that build always runs in.
std::to_chars_result floatChars(char* first, char* last, double value, std::chars_format format,
                                int precision)
{
#if defined(__cpp_lib_to_chars)
    return std::to_chars(first, last, value, format, precision);
#else
    const char* layout = format == std::chars_format::fixed ? "%.*f" : "%.*e";
    const auto room = static_cast<std::size_t>(last - first);
    const int length = std::snprintf(first, room, layout, precision, value);
    if (length < 0 || static_cast<std::size_t>(length) >= room) {
        return {last, std::errc::value_too_large};
    }
    return {first + length, std::errc{}};
#endif
}

int parseExponent(const char* first, const char* last)
{
    const bool negative = *first == '-';
    int exponent = 0;
    std::from_chars(first + 1, last, exponent);
    return negative ? -exponent : exponent;
}

// The same digits for any other value, from a correctly rounded conversion with guard
// digits. Fails when the guard digits are all 0, since the conversion may then have
// rounded up into the needed digits.
bool truncatedDigitsGuarded(double magnitude, int count, Decimal& number)
{
    std::array<char, kScientificCapacity> text{};
    const int precision = count + kGuardDigits - 1;
    const auto converted = floatChars(text.data(), text.data() + text.size(), magnitude,
                                      std::chars_format::scientific, precision);
    // Layout: d.ddd...e±XX; significant digit i > 0 sits at text[i + 1].
    const auto textIndex = [](int digit) { return digit == 0 ? 0 : digit + 1; };
    bool guardAllZero = true;
    for (int digit = count; digit < count + kGuardDigits; ++digit) {
        guardAllZero = guardAllZero && text[textIndex(digit)] == '0';
    }
    if (guardAllZero) {
        return false;
    }
    for (int digit = 0; digit < count; ++digit) {
        number.digits[digit] = text[textIndex(digit)];
    }
    number.count = count;
    const char* exponentText = text.data() + textIndex(count + kGuardDigits) + 1;
    number.exponent = parseExponent(exponentText, converted.ptr);
    return true;
}

// The same digits from the exact expansion, which a fixed-point conversion with as many
// decimals as the value has binary fraction digits writes without any rounding.
void truncatedDigitsExact(double magnitude, int count, Decimal& number)
{
    std::array<char, kExactCapacity> text{};
    const auto converted = floatChars(text.data(), text.data() + text.size(), magnitude,
                                      std::chars_format::fixed, fractionDigitCount(magnitude));
    const std::string_view fixed(text.data(), static_cast<std::size_t>(converted.ptr - text.data()));
    const std::size_t point = std::min(fixed.find('.'), fixed.size());
    int place = static_cast<int>(point) - 1;
    number.count = 0;
    for (const char character : fixed) {
        if (character == '.') {
            continue;
        }
        if (number.count == 0 && character == '0') {
            --place;
            continue;
        }
        if (number.count == 0) {
            number.exponent = place;
        }
        number.digits[number.count++] = character;
        if (number.count == count) {
            return;
        }
    }
    std::fill(number.digits.begin() + number.count, number.digits.begin() + count, '0');
    number.count = count;
}

void trimTrailingZeros(Decimal& number)
{
    while (number.count > 0 && number.digits[number.count - 1] == '0') {
        --number.count;
    }
}

// Adds one unit in the last kept place; a carry out of the top makes a new leading 1.
void incrementLastDigit(Decimal& number)
{
    for (int index = number.count - 1; index >= 0; --index) {
        if (number.digits[index] != '9') {
            ++number.digits[index];
            return;
        }
        number.digits[index] = '0';
    }
    number.digits[0] = '1';
    number.count = 1;
    ++number.exponent;
}

// Keeps `keep` significant digits, a half away from zero. `keep` may be 0 or less when
// the value lies below the last place kept; it then rounds to zero or to one unit.
void roundToDigits(Decimal& number, int keep)
{
    if (keep < number.count) {
        if (keep < 0) {
            number.count = 0;
            return;
        }
        const bool roundUp = number.digits[keep] >= '5';
        number.count = keep;
        if (roundUp) {
            incrementLastDigit(number);
        }
    }
    trimTrailingZeros(number);
}

// `magnitude` rounded to `significantDigits` digits by its exact value.
Decimal roundedDecimal(double magnitude, int significantDigits)
{
    Decimal number;
    if (magnitude == 0.0) {
        return number;
    }
    const int needed = significantDigits + 1;
    if (!truncatedDigitsInteger(magnitude, needed, number) &&
        !truncatedDigitsGuarded(magnitude, needed, number)) {
        truncatedDigitsExact(magnitude, needed, number);
    }
    roundToDigits(number, significantDigits);
    return number;
}

char digitAtPlace(const Decimal& number, int place)
{
    const int index = number.exponent - place;
    return index >= 0 && index < number.count ? number.digits[index] : '0';
}

// The digits at indices [first, last), with the zeros past the stored digits.
void appendDigits(std::string& out, const Decimal& number, int first, int last)
{
    const int stored = std::clamp(number.count, first, last);
    out.append(number.digits.data() + first, static_cast<std::size_t>(stored - first));
    out.append(static_cast<std::size_t>(last - stored), '0');
}

void appendUnsigned(std::string& out, int value)
{
    std::array<char, 12> text{};
    const auto converted = std::to_chars(text.data(), text.data() + text.size(), value);
    out.append(text.data(), converted.ptr);
}

// "0.0", "0" and "##.#": all integer digits and at most one decimal.
void appendFixed(std::string& out, Decimal number, bool negative, Pattern pattern,
                 const NumberConventions& conventions)
{
    const int fractionDigits = pattern == Pattern::Whole ? 0 : 1;
    const bool compact = pattern == Pattern::Compact;
    roundToDigits(number, number.exponent + 1 + fractionDigits);
    const bool zero = number.count == 0;
    if (negative && !zero) {
        out += conventions.minusSign;
    }
    const int integerDigits = zero ? 0 : std::max(number.exponent + 1, 0);
    if (integerDigits > 0) {
        appendDigits(out, number, 0, integerDigits);
    } else if (!compact) {
        out += '0';
    }
    if (fractionDigits == 0) {
        return;
    }
    const char tenths = zero ? '0' : digitAtPlace(number, -1);
    if (!compact || tenths != '0') {
        out += conventions.decimalSeparator;
        out += tenths;
    }
}

// "0.000E0": one leading digit, three decimals, the exponent without plus sign.
void appendScientific(std::string& out, Decimal number, bool negative,
                      const NumberConventions& conventions)
{
    constexpr int kShownDigits = 4;
    roundToDigits(number, kShownDigits);
    if (number.count == 0) {
        out += '0';
        out += conventions.decimalSeparator;
        out += "000E0";
        return;
    }
    if (negative) {
        out += conventions.minusSign;
    }
    out += number.digits[0];
    out += conventions.decimalSeparator;
    appendDigits(out, number, 1, kShownDigits);
    out += 'E';
    if (number.exponent < 0) {
        out += conventions.minusSign;
    }
    appendUnsigned(out, std::abs(number.exponent));
}

// The letters after a number of thousands: K, M, B and T, then two letters for each further
// thousand, aa to az, ba to bz, and so on (the largest double is in "dt").
void appendGroupLetters(std::string& out, int group)
{
    static constexpr std::array<std::string_view, 5> kNamed{"", "K", "M", "B", "T"};
    if (group < static_cast<int>(kNamed.size())) {
        out += kNamed[static_cast<std::size_t>(group)];
        return;
    }
    constexpr int kAlphabet = 26;
    const int pair = group - static_cast<int>(kNamed.size());
    out += static_cast<char>('a' + pair / kAlphabet);
    out += static_cast<char>('a' + pair % kAlphabet);
}

// "0.00L": the value in its largest whole power of a thousand, with exactly two decimals and
// that power's letters (1234.5 -> 1.23K); below 1000 the number itself (999.99). A value
// that rounds up to the next thousand goes there (999999.5 -> 1.00M).
void appendLetters(std::string& out, Decimal number, bool negative, const NumberConventions& conventions)
{
    constexpr int kDecimals = 2;
    int group = 0;
    // Twice: the rounding at the second decimal may carry into the next group.
    for (int pass = 0; pass < 2; ++pass) {
        group = number.count > 0 && number.exponent >= 3 ? number.exponent / 3 : 0;
        roundToDigits(number, number.exponent - 3 * group + 1 + kDecimals);
    }
    const bool zero = number.count == 0;
    if (negative && !zero) {
        out += conventions.minusSign;
    }
    const int top = zero ? 0 : std::max(number.exponent - 3 * group, 0);
    for (int place = top; place >= -kDecimals; --place) {
        if (place == -1) {
            out += conventions.decimalSeparator;
        }
        out += zero ? '0' : digitAtPlace(number, 3 * group + place);
    }
    appendGroupLetters(out, group);
}

// The general form: the significant digits without trailing zeros, in exponent form when
// the value has more integer digits than its precision or lies below 0.0001.
void appendGeneral(std::string& out, const Decimal& number, bool negative, int significantDigits,
                   const NumberConventions& conventions)
{
    if (number.count == 0) {
        out += '0';
        return;
    }
    if (negative) {
        out += conventions.minusSign;
    }
    if (number.exponent >= significantDigits || number.exponent < -4) {
        out += number.digits[0];
        if (number.count > 1) {
            out += conventions.decimalSeparator;
            appendDigits(out, number, 1, number.count);
        }
        out += 'E';
        if (number.exponent < 0) {
            out += conventions.minusSign;
        } else {
            out += '+';
        }
        const int exponentDigits = std::abs(number.exponent);
        if (exponentDigits < 10) {
            out += '0';
        }
        appendUnsigned(out, exponentDigits);
        return;
    }
    if (number.exponent < 0) {
        out += '0';
        out += conventions.decimalSeparator;
        out.append(static_cast<std::size_t>(-number.exponent - 1), '0');
        appendDigits(out, number, 0, number.count);
        return;
    }
    const int integerDigits = number.exponent + 1;
    appendDigits(out, number, 0, integerDigits);
    if (number.count > integerDigits) {
        out += conventions.decimalSeparator;
        appendDigits(out, number, integerDigits, number.count);
    }
}


bool appendWholeOfFloat(std::string& out, double value)
{
    std::uint32_t whole = 0;
    if (!wholeOfFloat(value, whole)) {
        return false;
    }
    std::array<char, 10> text{};
    const auto converted = std::to_chars(text.data(), text.data() + text.size(), whole);
    out.append(text.data(), converted.ptr);
    return true;
}

}  // namespace

// In integers: the float times 10^k, k at most 7, is exact in a double (24 + 17 bits of 53),
// so rounding it to seven significant digits and then to a whole number, both with halves
// away from zero, gives what the decimal path gives.
bool wholeOfFloat(double value, std::uint32_t& whole)
{
    static constexpr std::array<double, 8> kPowers{1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7};
    static constexpr std::array<std::uint32_t, 8> kUnits{1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
    if (!(value >= 0.1 && value < 1e7) || static_cast<double>(static_cast<float>(value)) != value) {
        return false;
    }
    // The digits kept after the point: six less the exponent of the leading digit.
    std::size_t k = 7;
    while (k > 0 && value >= kPowers[7 - k]) {
        --k;
    }
    const auto kept = static_cast<std::uint32_t>(std::round(value * kPowers[k]));
    whole = kept / kUnits[k];
    if (2 * (kept % kUnits[k]) >= kUnits[k]) {
        ++whole;
    }
    return true;
}

const NumberConventions& numberConventions()
{
    return conventionsStorage();
}

void setNumberConventions(NumberConventions conventions)
{
    conventionsStorage() = std::move(conventions);
}

void appendNumber(std::string& out, double value, Precision precision, std::string_view pattern)
{
    if (precision == Precision::Single && pattern == "0" && appendWholeOfFloat(out, value)) {
        return;
    }
    appendNumberInFull(out, value, precision, pattern);
}

void appendNumberInFull(std::string& out, double value, Precision precision, std::string_view pattern)
{
    const NumberConventions& conventions = numberConventions();
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    const bool negative = std::signbit(value);
    if (std::isinf(value)) {
        if (negative) {
            out += conventions.minusSign;
        }
        out += "Infinity";
        return;
    }
    const int significantDigits = precision == Precision::Double ? kDoubleDigits : kSingleDigits;
    const Decimal number = roundedDecimal(std::fabs(value), significantDigits);
    const Pattern kind = parsePattern(pattern);
    switch (kind) {
    case Pattern::Fixed:
    case Pattern::Whole:
    case Pattern::Compact:
        appendFixed(out, number, negative, kind, conventions);
        return;
    case Pattern::Scientific:
        appendScientific(out, number, negative, conventions);
        return;
    case Pattern::Letters:
        appendLetters(out, number, negative, conventions);
        return;
    case Pattern::General:
        appendGeneral(out, number, negative, significantDigits, conventions);
        return;
    }
}

std::string formatNumber(double value, std::string_view pattern)
{
    std::string text;
    appendNumber(text, value, Precision::Double, pattern);
    return text;
}

std::string formatNumber(float value, std::string_view pattern)
{
    std::string text;
    appendNumber(text, static_cast<double>(value), Precision::Single, pattern);
    return text;
}

}  // namespace coinrig
