#pragma once

#include <array>
#include <cmath>

namespace coinrig::runtime {

struct Vec2 {
  float x = 0;
  float y = 0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
  float x = 0;
  float y = 0;
  float z = 0;
  friend bool operator==(const Vec3&, const Vec3&) = default;
  Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
};

// Linear interpolation on all three axes, in single precision.
inline Vec3 lerp(const Vec3& from, const Vec3& to, float t) {
  return {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
          from.z + (to.z - from.z) * t};
}

// Red, green, blue, alpha, each 0 to 1.
using Color = std::array<float, 4>;
inline constexpr Color kWhite{1, 1, 1, 1};

}  // namespace coinrig::runtime
