#include "engine/render/caustics.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace engine {

namespace {

// The net is the rim between the cells of a wrapped cellular pattern: a point lies on it where
// its nearest and second nearest feature points are about equally far. The feature points circle
// round their cells' centres a whole number of times per loop, which keeps the loop closed; a
// gentle swell, whole waves across the tile and whole turns per loop, bends the rims into the
// curves focused light draws.
constexpr int kCells = 5;
constexpr float kSwell = 0.025f;
constexpr float kTwoPi = 6.28318530718f;

struct Feature {
  float x, y;      // the circle's centre, in tile units
  float radius;
  float phase;
  int turns;       // whole turns per loop (1 or 2), either way round
};

float unit_hash(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return static_cast<float>((state >> 8) & 0xFFFFFFu) / static_cast<float>(0x1000000u);
}

// The shortest way from a to b on a ring of length 1: d - round(d), without the library call that
// made it most of the pattern's cost. The differences here lie well inside an int's range, and each
// subtraction below is exact, so the result is the same float.
float wrapped(float d) {
  const float f = d - static_cast<float>(static_cast<int>(d));
  if (f >= 0.5f) return f - 1.0f;
  if (f <= -0.5f) return f + 1.0f;
  return f;
}

}  // namespace

std::vector<std::shared_ptr<Texture>> make_caustic_frames(int frames, int size, std::uint32_t seed) {
  frames = std::max(frames, 1);
  size = std::max(size, 4);
  std::array<Feature, kCells * kCells> features{};
  std::uint32_t state = seed * 2654435761u + 12345u;
  for (int cy = 0; cy < kCells; ++cy) {
    for (int cx = 0; cx < kCells; ++cx) {
      Feature& f = features[static_cast<std::size_t>(cy * kCells + cx)];
      f.x = (static_cast<float>(cx) + 0.3f + 0.4f * unit_hash(state)) / kCells;
      f.y = (static_cast<float>(cy) + 0.3f + 0.4f * unit_hash(state)) / kCells;
      f.radius = (0.12f + 0.1f * unit_hash(state)) / kCells;
      f.phase = kTwoPi * unit_hash(state);
      f.turns = (unit_hash(state) < 0.5f ? 1 : 2) * (unit_hash(state) < 0.5f ? -1 : 1);
    }
  }
  // The rim's width in tile units: about two pixels at 128.
  const float width = 0.015f;
  std::vector<std::shared_ptr<Texture>> out;
  out.reserve(static_cast<std::size_t>(frames));
  std::array<float, kCells * kCells * 2> points{};
  std::vector<float> column_u(static_cast<std::size_t>(size)), column_wave(static_cast<std::size_t>(size));
  for (int frame = 0; frame < frames; ++frame) {
    const float t = static_cast<float>(frame) / static_cast<float>(frames);
    for (std::size_t i = 0; i < features.size(); ++i) {
      const Feature& f = features[i];
      const float a = f.phase + kTwoPi * t * static_cast<float>(f.turns);
      points[i * 2] = f.x + f.radius * std::cos(a);
      points[i * 2 + 1] = f.y + f.radius * std::sin(a);
    }
    Image image(size, size);
    const float swell = kTwoPi * t;
    // The swell's two waves depend on the row or on the column alone: taken once per frame, not per
    // pixel, they cost a sine per row and column instead of two per pixel.
    for (int x = 0; x < size; ++x) {
      const float u0 = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
      column_u[static_cast<std::size_t>(x)] = u0;
      column_wave[static_cast<std::size_t>(x)] = kSwell * std::sin(kTwoPi * 2.0f * u0 - swell);
    }
    for (int y = 0; y < size; ++y) {
      const float v0 = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
      const float row_wave = kSwell * std::sin(kTwoPi * 3.0f * v0 + swell);
      for (int x = 0; x < size; ++x) {
        const float u = column_u[static_cast<std::size_t>(x)] + row_wave;
        const float v = v0 + column_wave[static_cast<std::size_t>(x)];
        // The two nearest points by squared distance; the root is monotonic, so the two roots taken
        // at the end are the two smallest distances exactly.
        float q1 = 100.0f, q2 = 100.0f;
        for (std::size_t i = 0; i < features.size(); ++i) {
          const float dx = wrapped(points[i * 2] - u), dy = wrapped(points[i * 2 + 1] - v);
          const float q = dx * dx + dy * dy;
          if (q < q1) {
            q2 = q1;
            q1 = q;
          } else if (q < q2) {
            q2 = q;
          }
        }
        const float f1 = std::sqrt(q1), f2 = std::sqrt(q2);
        const float rim = std::exp(-(f2 - f1) / width);
        const float light = std::clamp(0.45f + 0.55f * rim * 1.4f, 0.0f, 1.0f);
        const auto g = static_cast<std::uint8_t>(std::lround(light * 255.0f));
        image.set_pixel(x, y, Rgba8{g, g, g, 255});
      }
    }
    auto texture = std::make_shared<ImageTexture>(std::move(image));
    texture->set_name("Caustics" + std::to_string(frame));
    texture->wrap_mode = WrapMode::Repeat;
    texture->filter_mode = FilterMode::Bilinear;
    texture->apply();
    out.push_back(std::move(texture));
  }
  return out;
}

}  // namespace engine
