// The formatter's rules, one table per concern. Each case names the number the game
// shows with it, so a failure says which label would be wrong.
#include "numbers/NumberPattern.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace coinrig {
namespace {

// One row of a table. The precision decides how many significant digits the value is rounded to
// before the pattern is applied: seven for Single, fifteen for Double. The text members are views,
// so what they point at must outlive the expectCases call; string literals do.
struct Case {
    std::string_view what;
    Precision precision;
    // Holds a double for either precision. A widened float keeps its exact value, so casting it
    // back later yields the same float.
    double value;
    std::string_view pattern;
    std::string_view expected;
};

// A float case: the value is the float nearest the literal, widened as the game does.
Case single(std::string_view what, float value, std::string_view pattern, std::string_view expected)
{
    // Widening adds no digits of its own: 0.35f stays the float's exact value, a little off 0.35,
    // and Precision::Single is what makes the formatter stop at seven digits.
    return {what, Precision::Single, static_cast<double>(value), pattern, expected};
}

// The counterpart for doubles, rounded to fifteen digits first. The same number can read
// differently through the two helpers: 1004999.9375 in letters is 1.01M as a float and 1.00M as a
// double.
Case dbl(std::string_view what, double value, std::string_view pattern, std::string_view expected)
{
    return {what, Precision::Double, value, pattern, expected};
}

// Builds a float from its exact bits, for cases that depend on one particular neighbour rather
// than on how a decimal literal is converted.
float floatFromBits(std::uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

// The 64-bit form of the same helper; std::bit_cast requires both types to have the same size.
double doubleFromBits(std::uint64_t bits)
{
    return std::bit_cast<double>(bits);
}

// Checks appendNumber and, for the matching precision, the formatNumber overload.
void expectCases(const std::vector<Case>& cases)
{
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, so one run lists
    // every wrong label in the table.
    for (const Case& c : cases) {
        std::string appended;
        appendNumber(appended, c.value, c.precision, c.pattern);
        EXPECT_EQ(appended, c.expected) << c.what << " (pattern \"" << c.pattern << "\")";
        // The argument's type picks the overload, and with it the precision. Passing c.value
        // without the cast would format a Single row to fifteen digits.
        const std::string formatted = c.precision == Precision::Single
                                          ? formatNumber(static_cast<float>(c.value), c.pattern)
                                          : formatNumber(c.value, c.pattern);
        EXPECT_EQ(formatted, c.expected) << c.what << " via formatNumber";
    }
}

// Float arithmetic done the way the shops and the ledger do it.
float timesGrowth(float price, int units)
{
    // Multiplies step by step because each product is rounded to a float again, which a single
    // power could miss. From 6400 it goes to 7104 and then about 7885.44, shown as 7885. Zero
    // units returns the price unchanged.
    for (int unit = 0; unit < units; ++unit) {
        price *= 1.11f;
    }
    return price;
}

// Covers each basic pattern. A '0' place prints even when it is zero, while a '#' place drops out:
// 0.5 is ".5" under "##.#", and 0.04 leaves no digit at all, so the text is empty. The empty
// pattern selects the general form, which drops trailing zeros.
TEST(NumberPattern, PatternDefinitions)
{
    expectCases({
        dbl("fixed point keeps one decimal", 1234.56, "0.0", "1234.6"),
        dbl("fixed point of zero", 0.0, "0.0", "0.0"),
        dbl("fixed point shows a leading zero, exact half goes up", 0.25, "0.0", "0.3"),
        dbl("whole number carries into a new digit", 9999.5, "0", "10000"),
        single("whole price past seven digits prints zeros", 123456789.0f, "0", "123456800"),
        dbl("scientific, three decimals, bare exponent", 12345.6, "0.000E0", "1.235E4"),
        dbl("scientific of zero", 0.0, "0.000E0", "0.000E0"),
        dbl("compact one decimal", 12.34, "##.#", "12.3"),
        dbl("compact drops a zero tenth", 12.04, "##.#", "12"),
        dbl("compact has no leading zero", 0.5, "##.#", ".5"),
        dbl("compact of a value that rounds to zero is empty", 0.04, "##.#", ""),
        dbl("compact negative whole", -300.0, "##.#", "-300"),
        single("general form drops digits past seven", 15.000001f, "", "15"),
        dbl("general form exponent for sixteen integer digits", 1e15, "", "1E+15"),
    });
}

TEST(NumberPattern, BalanceAndIncomeLabels)
{
    // Income of a fresh rig at system heat 20: base 4, penalty 4 * 20 / 100.
    const float freshIncome = 4.0f * (20.0f / -100.0f) + 1.0f * 4.0f;
    // Base 1 at heat 20: 1 * -0.2 + 1 gives 0.8.
    const float firstTickIncome = 1.0f * (20.0f / -100.0f) + 1.0f * 1.0f;
    // At heat 50 the penalty is 4 * -0.5 = -2 and the boosted income is 1.5 * 4 = 6, which leaves
    // 4.0, the same as the base.
    const float overclockedIncome = 4.0f * (50.0f / -100.0f) + 1.5f * 4.0f;
    // The pattern is chosen by the caller from the unrounded value, so 9999.96 with "0.0" reads
    // 10000.0 although it is still below 10000. The formatter does not change to the exponent form
    // by itself.
    expectCases({
        dbl("balance just below 10000 rounds up", 9999.96, "0.0", "10000.0"),
        dbl("balance in engineering format", 123456.7, "0.000E0", "1.235E5"),
        dbl("balance of 10000 in engineering format", 10000.0, "0.000E0", "1.000E4"),
        single("income of a fresh rig", freshIncome, "0.0", "3.2"),
        single("income before the first label refresh", firstTickIncome, "0.0", "0.8"),
        single("income while overclocked", overclockedIncome, "0.0", "4.0"),
        single("no income when overheated", 0.0f, "0.0", "0.0"),
    });
}

// Prices are floats, so the arithmetic error of the growth factor is part of what is tested. 150 *
// 1.11f lands on exactly 166.5 once rounded to a float, and the half then goes up to 167.
TEST(NumberPattern, PriceLabels)
{
    // A price of exactly 10000 is paired with "0" even in the engineering format, because that
    // limit is exclusive for prices; 1638400 lies above it and gets the exponent.
    expectCases({
        single("first processor price", 200.0f, "0", "200"),
        single("processor price after one unit", timesGrowth(200.0f, 1), "0", "222"),
        single("i7-2700K after one unit", timesGrowth(6400.0f, 1), "0", "7104"),
        single("i7-2700K after two units", timesGrowth(6400.0f, 2), "0", "7885"),
        single("1600 times growth", timesGrowth(1600.0f, 1), "0", "1776"),
        single("1600 after four units", timesGrowth(1600.0f, 4), "0", "2429"),
        single("card price 166.5 is an exact half", timesGrowth(150.0f, 1), "0", "167"),
        single("normal format price of 1638400", 1638400.0f, "0", "1638400"),
        single("engineering price of 1638400", 1638400.0f, "0.000E0", "1.638E6"),
        single("engineering price of exactly 10000", 10000.0f, "0", "10000"),
        single("price past the normal limit", 2e15f, "0.000E0", "2.000E15"),
        single("whole number of 9999.5", 9999.5f, "0", "10000"),
    });
}

TEST(NumberPattern, CountdownAndTemperatureLabels)
{
    expectCases({
        single("countdown start", 30.0f, "0", "30"),
        single("countdown running", 29.0f, "0", "29"),
        single("countdown with every power supply", 0.0f, "0", "0"),
        single("processor temperature after one step", 20.3f, "0", "20"),
        single("card temperature after one step", 20.27f, "0", "20"),
        single("temperature on an exact half", 20.5f, "0", "21"),
        single("temperature at the ceiling", 100.0f, "0", "100"),
    });
}

TEST(NumberPattern, OfflineIncomeLabels)
{
    // 0.1f is slightly above 0.1, but the product rounds back to 10 as a float.
    const float tenPercent = 0.1f * 100.0f;
    // The excess is in the eighth significant digit, so rounding to seven gives 15.00000 and the
    // general form prints 15. Fifteen digits would expose it.
    const float fifteenPercent = (0.1f + 0.05f) * 100.0f;  // slightly above 15
    // Here exactly 10000 is paired with the exponent pattern, unlike in the price table. Just
    // below it, 9999.96 rounds to 10000.0 and "##.#" drops the zero tenth together with the point,
    // leaving 10000.
    expectCases({
        dbl("offline coins of 10000 or more", 12345.678, "0.000E0", "1.235E4"),
        dbl("offline coins of exactly 10000", 10000.0, "0.000E0", "1.000E4"),
        dbl("offline coins below 10000", 1234.56, "##.#", "1234.6"),
        dbl("offline coins with a zero tenth", 12.0, "##.#", "12"),
        dbl("offline coins below one", 0.5, "##.#", ".5"),
        dbl("offline coins after a clock rollback", -300.0, "##.#", "-300"),
        dbl("offline coins that round to nothing", 0.04, "##.#", ""),
        dbl("offline coins just below 10000", 9999.96, "##.#", "10000"),
        single("offline percentage of 0.1", tenPercent, "", "10"),
        single("offline percentage built from float steps", fifteenPercent, "", "15"),
    });
}

// Both roundings take a half away from zero, and the first works on the exact value.
TEST(NumberPattern, HalvesRoundAwayFromZero)
{
    // The second rounding sees the result of the first. The double 0.35 is stored slightly below
    // 0.35, becomes 0.350000000000000 at fifteen digits, and is then an exact half that goes up to
    // 0.4. Rounding straight to one decimal would give 0.3.
    expectCases({
        dbl("half below one", 0.5, "0", "1"),
        dbl("half above one", 1.5, "0", "2"),
        dbl("even neighbour does not win", 2.5, "0", "3"),
        dbl("negative half", -2.5, "0", "-3"),
        dbl("negative half at one decimal", -0.45, "0.0", "-0.5"),
        dbl("0.35 is just below its half but 15 digits make it 0.35", 0.35, "0.0", "0.4"),
        single("same for the float 0.35", 0.35f, "0.0", "0.4"),
        dbl("1.0005 is just below its half, 15 digits make it one", 1.0005, "0.000E0", "1.001E0"),
        dbl("scientific carry into the exponent", 9.9995, "0.000E0", "1.000E1"),
        dbl("scientific carry below one", 0.00099995, "0.000E0", "1.000E-3"),
        single("exact half at the 8th digit", 5360480.5f, "0", "5360481"),
        single("exact half at the 8th digit, general", 776.65625f, "", "776.6563"),
        single("exact half at the 8th digit, fraction", 1234.5625f, "", "1234.563"),
        dbl("exact half at the 16th digit", 1234567890123445.0, "", "1.23456789012345E+15"),
        dbl("exact half at the 16th digit, whole", 1234567890123445.0, "0", "1234567890123450"),
        dbl("exact half at the 16th digit, fraction", 12345678901234.25, "", "12345678901234.3"),
        // Rounded once to 7 digits 2.4999998 is 2.500000, which then rounds to 3.
        single("two roundings, float", 2.4999998f, "0", "3"),
        single("two roundings, float general", 2.4999998f, "", "2.5"),
        dbl("two roundings, double", 0.49999999999999994, "0", "1"),
        dbl("15 digits of 0.99999999999999989 are 1", 0.9999999999999999, "", "1"),
    });
}

// Values whose exact digit after the 15th or 7th is a 4 followed by nines: a correctly
// rounded conversion to a few more digits turns them into ...5000, which must not round up.
TEST(NumberPattern, DigitBelowHalfFollowedByNinesRoundsDown)
{
    // The first rounding has to reach seven or fifteen digits in one step. Take
    // 0.1508602|49999618: nine digits would give 0.150860250, and cutting that to seven would
    // round up to 0.1508603. Judged on the exact value, the next digit is a 4 and 0.1508602
    // stands.
    expectCases({
        dbl("361090.40724368|04999597", doubleFromBits(0x41160A09A1047CC5), "", "361090.40724368"),
        dbl("25589.9281540364|4999605", doubleFromBits(0x40D8FD7B66E0300D), "", "25589.9281540364"),
        single("0.1508602|49999618", floatFromBits(0x3E1A7B1C), "", "0.1508602"),
        single("3.236253|49999847", floatFromBits(0x404F1EC7), "", "3.236253"),
        // Too small or too large for 64-bit integer digits.
        dbl("0.00042908759666495|0499982", doubleFromBits(0x3F3C1EE531DE192A), "",
            "0.00042908759666495"),
        dbl("780947958309020|4999680", doubleFromBits(0x44452AEA3F38A1DE), "", "7.8094795830902E+20"),
        dbl("780947958309020|4999680, whole", doubleFromBits(0x44452AEA3F38A1DE), "0",
            "780947958309020000000"),
        single("4.299431|4999880e-20", floatFromBits(0x1F4B08F0), "", "4.299431E-20"),
    });
}

// The general form stays fixed up to fifteen integer digits for a double and seven for a float,
// and uses an exponent beyond that. The "0" and "0.0" patterns have no such switch: they fill the
// places after the kept digits with zeros.
TEST(NumberPattern, PrecisionClassesAroundTenToTheFifteen)
{
    // The digit count is taken after rounding: 99999999999999.95 has fourteen integer digits,
    // becomes 100000000000000 with fifteen, and still prints fixed. The float 1e15f is really
    // 999999986991104, which seven digits turn back into 1 followed by fifteen zeros.
    expectCases({
        single("float 1e15 is 999999986991104, 7 digits make it 1e15", 1e15f, "0", "1000000000000000"),
        single("float 1e15 general", 1e15f, "", "1E+15"),
        single("float 1e15 fixed", 1e15f, "0.0", "1000000000000000.0"),
        dbl("double 1e15 whole", 1e15, "0", "1000000000000000"),
        dbl("double 1e15 fixed", 1e15, "0.0", "1000000000000000.0"),
        single("float 1e16 whole", 1e16f, "0", "10000000000000000"),
        single("float 1e16 general", 1e16f, "", "1E+16"),
        dbl("double 1e16 whole", 1e16, "0", "10000000000000000"),
        dbl("double 1e16 general", 1e16, "", "1E+16"),
        dbl("double 1e16 fixed", 1e16, "0.0", "10000000000000000.0"),
        dbl("fifteen integer digits stay fixed", 999999999999999.0, "", "999999999999999"),
        dbl("rounding to 15 digits adds a sixteenth", 9999999999999995.0, "", "1E+16"),
        dbl("rounding to 15 digits reaches 1e14", 99999999999999.95, "", "100000000000000"),
        dbl("15 digits of a 16 digit value", 123456789012345.6, "", "123456789012346"),
        single("seven integer digits stay fixed", 9999999.0f, "", "9999999"),
        single("eight integer digits switch to exponent", 16777216.0f, "", "1.677722E+07"),
        single("eight integer digits, whole number", 16777216.0f, "0", "16777220"),
        dbl("balance past 1e20", 1e20, "0.0", "100000000000000000000.0"),
        single("largest float, whole", std::numeric_limits<float>::max(), "0",
               "340282300000000000000000000000000000000"),
        single("largest float, general", std::numeric_limits<float>::max(), "", "3.402823E+38"),
        dbl("largest double, general", std::numeric_limits<double>::max(), "", "1.79769313486232E+308"),
        dbl("largest double, scientific", std::numeric_limits<double>::max(), "0.000E0", "1.798E308"),
    });
    std::string largestWhole;
    appendNumber(largestWhole, std::numeric_limits<double>::max(), Precision::Double, "0");
    // The largest double has 309 integer digits: the fifteen kept ones and 294 zeros. Building the
    // zeros makes that count visible.
    EXPECT_EQ(largestWhole, "179769313486232" + std::string(294, '0'));
}

// The lower switch to an exponent is at 0.0001, again judged after rounding. 0.0001f is stored
// just below it but reaches it at seven digits, so it prints fixed. General exponents carry a sign
// and at least two digits, as in 5E-05, whereas "0.000E0" writes the bare E-2.
TEST(NumberPattern, SmallValuesInTheGeneralForm)
{
    expectCases({
        dbl("0.0001 stays fixed", 0.0001, "", "0.0001"),
        dbl("below 0.0001 switches to exponent", 0.00009999, "", "9.999E-05"),
        dbl("5e-05", 5e-05, "", "5E-05"),
        dbl("negative 5e-05", -5e-05, "", "-5E-05"),
        dbl("rounding up to 0.0001 stays fixed", 9.999999999999999e-05, "", "0.0001"),
        single("float 0.0001 is below it but rounds to it", 0.0001f, "", "0.0001"),
        dbl("leading zeros after the point", 0.000123456789, "", "0.000123456789"),
        dbl("three exponent digits", 1e-300, "", "1E-300"),
        dbl("smallest double", std::numeric_limits<double>::denorm_min(), "", "4.94065645841247E-324"),
        dbl("smallest double, scientific", std::numeric_limits<double>::denorm_min(), "0.000E0",
            "4.941E-324"),
        dbl("smallest double, fixed", std::numeric_limits<double>::denorm_min(), "0.0", "0.0"),
        single("smallest float", std::numeric_limits<float>::denorm_min(), "", "1.401298E-45"),
        single("smallest float, scientific", std::numeric_limits<float>::denorm_min(), "0.000E0",
               "1.401E-45"),
    });
}

// Whether a minus sign appears depends on the digits that remain, not on the sign bit. -0.04 under
// "0.0" has only zeros left and reads 0.0; under "0.000E0" its 4 survives, so it reads -4.000E-2.
TEST(NumberPattern, NegativesAndZeros)
{
    expectCases({
        dbl("negative fixed", -1234.56, "0.0", "-1234.6"),
        dbl("negative whole", -1234.56, "0", "-1235"),
        dbl("negative scientific", -1234.56, "0.000E0", "-1.235E3"),
        dbl("negative general", -1234.56, "", "-1234.56"),
        single("negative compact below one", -0.5f, "##.#", "-.5"),
        single("negative half, whole", -0.5f, "0", "-1"),
        single("negative that shows only zeros, fixed", -0.04f, "0.0", "0.0"),
        single("negative that shows only zeros, whole", -0.4f, "0", "0"),
        single("negative that shows only zeros, compact", -0.04f, "##.#", ""),
        single("small negative, scientific", -0.04f, "0.000E0", "-4.000E-2"),
        single("small negative, general", -0.04f, "", "-0.04"),
        dbl("tiny negative, fixed", -std::numeric_limits<double>::denorm_min(), "0.0", "0.0"),
        dbl("zero, whole", 0.0, "0", "0"),
        dbl("zero, compact", 0.0, "##.#", ""),
        dbl("zero, general", 0.0, "", "0"),
        dbl("negative zero, fixed", -0.0, "0.0", "0.0"),
        dbl("negative zero, whole", -0.0, "0", "0"),
        dbl("negative zero, scientific", -0.0, "0.000E0", "0.000E0"),
        dbl("negative zero, compact", -0.0, "##.#", ""),
        dbl("negative zero, general", -0.0, "", "0"),
        single("negative float zero, general", -0.0f, "", "0"),
    });
}

// The letters notation: two decimals in the largest power of a thousand, K, M, B and T, then
// aa to az, ba, ... A rounding that carries moves to the next power.
TEST(NumberPattern, LettersNotation)
{
    // A short name for the letters pattern, to keep the rows below readable.
    constexpr std::string_view L = kLettersPattern;
    // The suffix is settled after rounding: 999995 is 999.995 thousands, which rounds to 1000.00
    // and so becomes 1.00M, while 999994 stays 999.99K. Two-letter suffixes count thousands from
    // 10^15: az is the 26th, at 10^90, so ba follows at 10^93. For the largest double, 10^306 has
    // index (306 - 15) / 3 = 97 = 3 * 26 + 19, which is dt.
    expectCases({
        dbl("below a thousand", 999.99, L, "999.99"),
        dbl("below a thousand, rounded down", 999.994, L, "999.99"),
        dbl("a half below a thousand carries into K", 999.995, L, "1.00K"),
        dbl("a thousand", 1000.0, L, "1.00K"),
        dbl("K, rounded down", 1234.5, L, "1.23K"),
        dbl("K, a half away from zero", 1235.0, L, "1.24K"),
        dbl("tens of K", 12345.6, L, "12.35K"),
        dbl("hundreds of K", 123456.7, L, "123.46K"),
        dbl("the last of K", 999994.0, L, "999.99K"),
        dbl("K carries into M", 999995.0, L, "1.00M"),
        dbl("M", 4.56e6, L, "4.56M"),
        dbl("B", 7.89e9, L, "7.89B"),
        dbl("T", 1e12, L, "1.00T"),
        dbl("the last of T", 999.99e12, L, "999.99T"),
        dbl("T carries into aa", 999.995e12, L, "1.00aa"),
        dbl("aa: the balance the leaderboard tops out near", 1e15, L, "1.00aa"),
        dbl("ab", 1e18, L, "1.00ab"),
        dbl("hundreds of ab", 2.5e20, L, "250.00ab"),
        dbl("az", 1e90, L, "1.00az"),
        dbl("after az, ba", 1e93, L, "1.00ba"),
        dbl("bz", 1e168, L, "1.00bz"),
        dbl("after bz, ca", 1e171, L, "1.00ca"),
        dbl("the largest double", std::numeric_limits<double>::max(), L, "179.77dt"),
        single("a float price", 123456789.0f, L, "123.46M"),
        single("a float rounded to seven digits first", 1004999.9375f, L, "1.01M"),
        dbl("the same value as a double", 1004999.9375, L, "1.00M"),
        dbl("a fraction", 12.5, L, "12.50"),
        dbl("below one", 0.25, L, "0.25"),
        dbl("a half of the last decimal", 0.005, L, "0.01"),
        dbl("zero", 0.0, L, "0.00"),
        dbl("negative zero", -0.0, L, "0.00"),
        dbl("a negative that shows only zeros", -0.001, L, "0.00"),
        dbl("negative K", -1234.0, L, "-1.23K"),
        dbl("negative below a thousand", -999.99, L, "-999.99"),
    });
}

TEST(NumberPattern, NonFiniteValues)
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // Negation flips the sign bit of the NaN. The text must still be plain NaN; among these values
    // only negative infinity gets a minus sign.
    const double negativeNan = -std::numeric_limits<double>::quiet_NaN();
    // Non-finite values have no digits to lay out, so the result has to be the same under every
    // pattern, including "##.#", which can otherwise yield an empty text.
    for (const std::string_view pattern : {"0.0", "0", "0.000E0", "##.#", "0.00L", ""}) {
        expectCases({
            dbl("NaN", std::numeric_limits<double>::quiet_NaN(), pattern, "NaN"),
            dbl("NaN with the sign bit", negativeNan, pattern, "NaN"),
            dbl("positive infinity", kInfinity, pattern, "Infinity"),
            dbl("negative infinity", -kInfinity, pattern, "-Infinity"),
            single("float NaN", std::numeric_limits<float>::quiet_NaN(), pattern, "NaN"),
            single("float negative infinity", -std::numeric_limits<float>::infinity(), pattern,
                   "-Infinity"),
        });
    }
}

// A pattern must match as a whole. "0 " is not taken for "0", which would turn 0.5 into 1, and
// "0.0x" is not cut to "0.0", which would give 1234.6. Precision still applies in the fallback, so
// the junk pattern with a float keeps seven digits.
TEST(NumberPattern, UnknownPatternsUseTheGeneralForm)
{
    expectCases({
        dbl("damaged preference", 1234.5678, "0.0x", "1234.5678"),
        dbl("a pattern the game never writes", 1234.5678, "0.00", "1234.5678"),
        dbl("grouping pattern", 1e15, "#,##0", "1E+15"),
        dbl("pattern with a trailing space", 0.5, "0 ", "0.5"),
        single("float with junk", 15.000001f, "garbage", "15"),
    });
}

TEST(NumberPattern, AppendsAfterExistingText)
{
    // appendNumber adds to the string and must leave what is already there alone, so a label can
    // be built in one buffer.
    std::string label = "Clears in:\n";
    appendNumber(label, 29.0, Precision::Single, "0");
    label += 's';
    EXPECT_EQ(label, "Clears in:\n29s");

    std::string rate = "x";
    // -0.04 rounds to zero at one decimal, and "##.#" shows no zero. Neither a digit nor a stray
    // minus sign may follow the x.
    appendNumber(rate, -0.04, Precision::Single, "##.#");
    EXPECT_EQ(rate, "x") << "an empty result appends nothing";
}

// Restores the default conventions even when an expectation fails.
class ConventionsGuard {
public:
    // The member initializer copies the current conventions before the body replaces them; the
    // other order would save the new ones and restore nothing.
    explicit ConventionsGuard(NumberConventions conventions)
        : saved_(numberConventions())
    {
        setNumberConventions(std::move(conventions));
    }
    // A copy would restore the conventions from its own destructor too, possibly while the
    // original guard is still meant to be in force.
    ConventionsGuard(const ConventionsGuard&) = delete;
    ConventionsGuard& operator=(const ConventionsGuard&) = delete;
    // Runs on every way out of the scope, which matters because the conventions are shared state
    // and the other tables expect "." and "-".
    ~ConventionsGuard() { setNumberConventions(saved_); }

private:
    // Held by value, so that setting new conventions cannot alter what will be restored.
    NumberConventions saved_;
};

TEST(NumberPattern, UsesThePlatformConventions)
{
    // Checks the starting state first: a different separator or sign left behind by another test
    // is reported here and not as a puzzling label.
    EXPECT_EQ(numberConventions().decimalSeparator, ".");
    EXPECT_EQ(numberConventions().minusSign, "-");
    {
        // The guard needs a name, since an unnamed temporary would be destroyed at the end of this
        // statement and the cases would run under the defaults. The minus sign U+2212 takes
        // several bytes in UTF-8, so a single char could not hold it.
        const ConventionsGuard guard({",", "\u2212"});
        EXPECT_EQ(numberConventions().decimalSeparator, ",");
        // The replaced minus sign also applies inside exponents and before Infinity, while the
        // plus sign in E+15 stays as it is. The separator is written just where a fraction is
        // printed.
        expectCases({
            dbl("separator and minus sign", -1234.56, "0.0", "\u22121234,6"),
            dbl("whole numbers have no separator", -1234.56, "0", "\u22121235"),
            dbl("separator in scientific", 12345.6, "0.000E0", "1,235E4"),
            dbl("minus sign in a negative exponent", -0.04, "0.000E0", "\u22124,000E\u22122"),
            dbl("general fraction", 1234.56, "", "1234,56"),
            dbl("general exponent", -5e-05, "", "\u22125E\u221205"),
            dbl("general exponent mantissa", 1.7592186044416e15, "", "1,7592186044416E+15"),
            single("compact", -0.5f, "##.#", "\u2212,5"),
            dbl("zero keeps its separator", 0.0, "0.000E0", "0,000E0"),
            dbl("letters", -1234.56, kLettersPattern, "\u22121,23K"),
            dbl("negative infinity", -std::numeric_limits<double>::infinity(), "0", "\u2212Infinity"),
        });
    }
    // Lies outside the inner block, so the guard has already been destroyed and the defaults must
    // be back.
    EXPECT_EQ(formatNumber(-1.5, "0.0"), "-1.5") << "conventions restored";
}

// Whole numbers of floats take a shortcut in integers; it must write what the decimal path
// writes: at each half (n + 0.5, where both roundings meet), one float either side of it,
// across the decades where the kept digits shift (a value of seven nines that carries), and a
// stride through every float from below 0.1 to past 10^7, where the shortcut ends.
TEST(NumberPattern, WholeNumbersOfFloatsMatchTheDecimalPath)
{
    // Hand-picked edges: zero, values around one half, runs of nines that carry, the range at and
    // past 10^7, and two negatives.
    std::vector<float> values{0.0f, 0.05f, 0.0999999f, 0.1f, 0.4999999f, 0.5f, 0.5000001f, 9.999999f, 9.9999999f,
                              12.4999996f, 99.99995f, 999999.94f, 9999999.0f, 1e7f, 1.5e7f, -0.6f, -12.5f};
    for (int n = 0; n < 20000; ++n) {
        // Exact for every n here, since floats below 2^23 can represent halves; the neighbours
        // taken next are therefore the closest floats on either side.
        const float half = static_cast<float>(n) + 0.5f;
        values.insert(values.end(), {std::nextafter(half, 0.0f), half, std::nextafter(half, 1e30f)});
    }
    // Steps through 0.1, 1, 10 and so on up to 10^7, taking fifty floats downwards and fifty
    // upwards from each. Just below a power of ten lie the values whose seven digits round up into
    // a new digit.
    for (float decade = 0.1f; decade < 2e7f; decade *= 10) {
        // Both loop variables are floats because they share one declaration; i counts to 50
        // exactly all the same.
        for (float v = decade, i = 0; i < 50; ++i, v = std::nextafter(v, 0.0f)) values.push_back(v);
        for (float v = decade, i = 0; i < 50; ++i, v = std::nextafter(v, 1e30f)) values.push_back(v);
    }
    // The bit patterns of positive floats increase with their values, so adding to the bits walks
    // upwards through the range. The stride is odd, so the lowest mantissa bits vary from sample
    // to sample.
    for (std::uint32_t bits = std::bit_cast<std::uint32_t>(0.05f); bits < std::bit_cast<std::uint32_t>(1.2e7f);
         bits += 4099)
        values.push_back(std::bit_cast<float>(bits));
    std::string shortcut, decimal;
    int differing = 0;
    for (const float v : values) {
        shortcut.clear();
        decimal.clear();
        appendNumber(shortcut, v, Precision::Single, "0");
        // The reference result, written without the shortcut. Both calls append, which is why the
        // two reused strings are cleared on every pass.
        appendNumberInFull(decimal, v, Precision::Single, "0");
        // The counter is increased only on a mismatch, because && stops early otherwise. It goes
        // on counting after five, but just the first five are reported, so a broken shortcut does
        // not flood the log.
        if (shortcut != decimal && ++differing <= 5) ADD_FAILURE() << v << ": " << shortcut << " against " << decimal;
        // The number a label keeps its text by is the one written.
        std::uint32_t whole = 0;
        // A false return means there is no such number for this value, and the check is skipped.
        // Where it returns true, the unsigned number must spell exactly the decimal text, so a
        // value shown as -1 has to return false.
        if (wholeOfFloat(v, whole) && std::to_string(whole) != decimal && ++differing <= 5)
            ADD_FAILURE() << v << ": whole " << whole << " against " << decimal;
    }
    EXPECT_EQ(differing, 0);
    // Keeps the test from passing on too few samples. The halves alone give 3 * 20000 = 60000
    // values, and the stride adds roughly 57000 more.
    EXPECT_GT(values.size(), 100000u);
}

}  // namespace
}  // namespace coinrig
