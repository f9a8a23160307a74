#include "coinrig/platform/Random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <vector>

namespace coinrig::platform {
namespace {

TEST(SeededRandom, MatchesTheReferenceSplitmix64Sequence) {
  // The published splitmix64 outputs for seed 0: the sequence must never depend on the
  // compiler or the standard library.
  SeededRandom random(0);
  EXPECT_EQ(random.next(), 0xe220a8397b1dcdafULL);
  EXPECT_EQ(random.next(), 0x6e789e6aa1b965f4ULL);
  EXPECT_EQ(random.next(), 0x06c45d188009454fULL);
}

TEST(SeededRandom, SameSeedSameRangesDifferentSeedDifferentRanges) {
  SeededRandom a(1234), b(1234), c(1235);
  std::vector<std::int32_t> fromA, fromB, fromC;
  for (int i = 0; i < 100; ++i) {
    fromA.push_back(a.range(15, 80));
    fromB.push_back(b.range(15, 80));
    fromC.push_back(c.range(15, 80));
  }
  EXPECT_EQ(fromA, fromB);
  EXPECT_NE(fromA, fromC);
}

TEST(SeededRandom, RangeMapsDrawsByModuloOfTheRawOutput) {
  // Pins the mapping itself: with a span far below 2^64 a rejection is rarer than one in
  // 10^17, so each range value is the raw output modulo the span.
  SeededRandom raw(99), mapped(99);
  for (int i = 0; i < 50; ++i) {
    const std::uint64_t draw = raw.next();
    EXPECT_EQ(mapped.range(-10, 90), static_cast<std::int32_t>(-10 + draw % 100));
  }
}

TEST(SeededRandom, EmptyOrReversedRangeGivesTheMinimum) {
  SeededRandom random(5);
  SeededRandom untouched(5);
  EXPECT_EQ(random.range(7, 7), 7);
  EXPECT_EQ(random.range(7, 3), 7);
  EXPECT_EQ(random.range(std::numeric_limits<std::int32_t>::max(),
                         std::numeric_limits<std::int32_t>::min()),
            std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(random.next(), untouched.next()) << "an empty range must not use up a draw";
}

TEST(SeededRandom, StaysWithinBounds) {
  const struct {
    std::int32_t min, max;
  } cases[] = {
      {0, 1},
      {-3, -2},
      {15, 80},
      {-1'000'000, 1'000'000},
      {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()},
      {std::numeric_limits<std::int32_t>::max() - 1, std::numeric_limits<std::int32_t>::max()},
  };
  SeededRandom random(42);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
    for (int i = 0; i < 2000; ++i) {
      const std::int32_t value = random.range(c.min, c.max);
      ASSERT_GE(value, c.min);
      ASSERT_LT(value, c.max);
    }
  }
}

TEST(SeededRandom, EveryValueOfASmallRangeIsEquallyLikely) {
  SeededRandom random(2024);
  std::map<std::int32_t, int> counts;
  const int draws = 60'000;
  for (int i = 0; i < draws; ++i) ++counts[random.range(1, 7)];
  ASSERT_EQ(counts.size(), 6U);
  // Chi-square with 5 degrees of freedom; 20.5 is the 0.1 % tail.
  double chiSquare = 0;
  for (const auto& [value, count] : counts) {
    const double expected = draws / 6.0;
    chiSquare += (count - expected) * (count - expected) / expected;
  }
  EXPECT_LT(chiSquare, 20.5);
}

}  // namespace
}  // namespace coinrig::platform
