#include "coinrig/platform/Random.h"

namespace coinrig::platform {

SeededRandom::SeededRandom(std::uint64_t seed) : state_(seed) {}

// splitmix64 (Steele, Lea and Flood), as published with the xoshiro generators.
std::uint64_t SeededRandom::next() {
  state_ += 0x9e3779b97f4a7c15ULL;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::int32_t SeededRandom::range(std::int32_t minInclusive, std::int32_t maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  const auto span = static_cast<std::uint64_t>(std::int64_t{maxExclusive} - minInclusive);
  // Draws below 2^64 mod span would make the low values likelier; they are drawn again.
  const std::uint64_t rejectBelow = (0 - span) % span;
  std::uint64_t draw = next();
  while (draw < rejectBelow) draw = next();
  return static_cast<std::int32_t>(std::int64_t{minInclusive} +
                                   static_cast<std::int64_t>(draw % span));
}

}  // namespace coinrig::platform
