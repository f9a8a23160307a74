#pragma once

#include <cstdint>

namespace coinrig::platform {

class Random {
 public:
  virtual ~Random() = default;
  // A uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  virtual std::int32_t range(std::int32_t minInclusive, std::int32_t maxExclusive) = 0;
};

// A seeded generator whose sequence is the same on every compiler and standard library:
// splitmix64, with ranges mapped by rejection so that every value is equally likely.
class SeededRandom final : public Random {
 public:
  explicit SeededRandom(std::uint64_t seed);
  std::int32_t range(std::int32_t minInclusive, std::int32_t maxExclusive) override;
  // The next raw 64-bit output.
  std::uint64_t next();

 private:
  std::uint64_t state_;
};

}  // namespace coinrig::platform
