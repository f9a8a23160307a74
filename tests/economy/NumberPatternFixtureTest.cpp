// Every row of the runtime's reference results must come out the same, byte for byte.
#include "numbers/NumberPattern.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace coinrig {
namespace {

const std::filesystem::path kFixturePath =
    std::filesystem::path(COINRIG_FIXTURES_DIR) / "number-patterns.tsv";

// Fields are read by position, so a fixture with reordered or added columns must stop the test
// here instead of failing row by row.
constexpr std::string_view kHeader = "KIND\tBITS\tPATTERN\tVALUE\tRESULT";

// Splits on tabs, keeping empty fields (an empty RESULT is a real answer).
std::vector<std::string_view> splitTabs(std::string_view line)
{
    // The pieces are views into the caller's line and stay valid only while that string is left
    // unchanged.
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t tab = line.find('\t'); tab != std::string_view::npos; tab = line.find('\t', start)) {
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    // What follows the last tab is always a field, even when empty, so n tabs give n + 1 fields:
    // "a", tab, tab, "b" yields "a", "" and "b".
    fields.push_back(line.substr(start));
    return fields;
}

bool parseBits(std::string_view hex, std::uint64_t& bits)
{
    // The whole column must be hex digits without a 0x prefix. "3f8x" parses but stops at the x,
    // so the end pointer gives it away; an empty column or more than 64 bits comes back as an
    // error code.
    const auto parsed = std::from_chars(hex.data(), hex.data() + hex.size(), bits, 16);
    return parsed.ec == std::errc() && parsed.ptr == hex.data() + hex.size();
}

// EMPTY is the empty pattern; NONE is formatting without a pattern, the same general form.
std::string_view patternText(std::string_view column)
{
    return column == "EMPTY" || column == "NONE" ? std::string_view() : column;
}

// Formats one row, or explains why the row cannot be read.
bool formatRow(const std::vector<std::string_view>& fields, std::string& text, std::string& problem)
{
    // Checked before anything is indexed; the caller also relies on it when it reads fields[4].
    if (fields.size() != 5) {
        problem = "expected 5 tab-separated fields, got " + std::to_string(fields.size());
        return false;
    }
    std::uint64_t bits = 0;
    if (!parseBits(fields[1], bits)) {
        problem = "unreadable BITS";
        return false;
    }
    const std::string_view pattern = patternText(fields[2]);
    // The width test comes before the cast, which would silently cut off the upper bits. 3f800000
    // becomes 1.0f and takes the float overload; a wider value falls through to the problem text.
    if (fields[0] == "f" && bits <= UINT32_MAX) {
        text = formatNumber(std::bit_cast<float>(static_cast<std::uint32_t>(bits)), pattern);
        return true;
    }
    if (fields[0] == "d") {
        text = formatNumber(std::bit_cast<double>(bits), pattern);
        return true;
    }
    problem = "unknown KIND or BITS too wide for a float";
    return false;
}

TEST(NumberPatternFixture, MatchesEveryRuntimeRow)
{
    std::ifstream file(kFixturePath);
    ASSERT_TRUE(file.is_open()) << "fixture missing: " << kFixturePath;

    std::string line;
    ASSERT_TRUE(std::getline(file, line)) << "fixture is empty: " << kFixturePath;
    ASSERT_EQ(line, kHeader);

    int lineNumber = 1;
    int rows = 0;
    int failures = 0;
    while (std::getline(file, line)) {
        ++lineNumber;
        // A file with CRLF endings leaves the carriage return on the line, where it would become
        // part of RESULT and make a correct row differ.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        ++rows;
        const auto fields = splitTabs(line);
        std::string text;
        std::string problem;
        if (!formatRow(fields, text, problem)) {
            // Failures are recorded without stopping, so one run lists all the rows that differ.
            ++failures;
            ADD_FAILURE() << "line " << lineNumber << ": " << problem << ": " << line;
            continue;
        }
        if (text != fields[4]) {
            ++failures;
            ADD_FAILURE() << "line " << lineNumber << " (" << line << "): got \"" << text
                          << "\", expected \"" << fields[4] << "\"";
        }
    }
    // A fixture holding just its header would otherwise pass with nothing compared.
    EXPECT_GT(rows, 0) << "fixture has no rows: " << kFixturePath;
    EXPECT_EQ(failures, 0) << failures << " of " << rows << " rows differ";
}

}  // namespace
}  // namespace coinrig
