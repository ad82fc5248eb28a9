/*
 * Expands a 64-bit seed into four state words. Raw draws from them are shaped into ints, floats or
 * points. Each draw advances that state, so call order decides the results.
 */
#include "engine/core/random.hpp"

#include <cmath>

namespace engine {
namespace {

std::uint64_t splitmix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

void Random::set_seed(std::uint64_t seed) {
  std::uint64_t x = seed;
  // splitmix advances x and is one-to-one, so the words differ and can't all be zero, a state
  // next_u64 would never leave.
  for (auto& s : s_) s = splitmix(x);
}

std::uint64_t Random::next_u64() {
  const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

int Random::range(int a, int b) {
  if (b <= a) return a;
  // Widened first, since b - a can overflow int, as from INT_MIN to INT_MAX.
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
  // Rejection keeps the draw unbiased for every span.
  const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
  // limit is a multiple of span, so remainders come up equally often; span 10 redraws the top six
  // values.
  std::uint64_t r;
  do {
    r = next_u64();
  } while (r >= limit);
  return static_cast<int>(a + static_cast<std::int64_t>(r % span));
}

float Random::value() {
  // 2^24 + 1 equally likely steps so that both 0 and 1 can come out.
  constexpr std::uint64_t kSteps = (1ULL << 24) + 1;
  const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % kSteps);
  std::uint64_t r;
  do {
    r = next_u64();
  } while (r >= limit);
  return static_cast<float>(static_cast<double>(r % kSteps) / static_cast<double>(1ULL << 24));
}

float Random::range(float a, float b) {
  const float t = value();
  // Returns b itself, as a + (b - a) may round off it.
  if (t >= 1.0f) return b;
  return a + (b - a) * t;
}

void Random::inside_unit_circle(float& x, float& y) {
  for (int i = 0; i < 64; ++i) {
    x = range(-1.0f, 1.0f);
    y = range(-1.0f, 1.0f);
    if (x * x + y * y <= 1.0f) return;
  }
  // Reached only after 64 misses, which keeps the loop bounded.
  x = y = 0.0f;
}

Random Random::stream(std::uint64_t base_seed, std::string_view name) {
  std::uint64_t h = 1469598103934665603ULL;  // FNV-1a over the stream's name
  for (char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ULL;
  }
  return Random(base_seed ^ h);
}

}  // namespace engine
