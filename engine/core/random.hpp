#pragma once
// The seedable game generator. Integers are drawn from [a, b) with the upper bound excluded (an empty
// range returns a); floats from [a, b] with both bounds included. The algorithm is fixed (xoshiro256**
// seeded through splitmix64) so that a seed gives the same game on every compiler and machine.

#include <cstdint>
#include <string_view>

namespace engine {


class Random {
 public:
  explicit Random(std::uint64_t seed = 0x5eedULL) { set_seed(seed); }
  void set_seed(std::uint64_t seed);

  std::uint64_t next_u64();
  // Uniform int in [a, b); returns a when b <= a.
  int range(int a, int b);
  // Uniform float in [a, b], both bounds included.
  float range(float a, float b);
  // Uniform float in [0, 1], both included.
  float value();
  // Uniform point inside the unit circle.
  void inside_unit_circle(float& x, float& y);

  // Derives an independent generator for a named stream (decorations, clouds) from a base seed.
  static Random stream(std::uint64_t base_seed, std::string_view name);

 private:
  std::uint64_t s_[4];
};

}  // namespace engine
