// The caustic frames a light casts under water: a seamless tile, a closed loop, a visible net.

#include "engine/render/caustics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using engine::ImageTexture;

const ImageTexture& image(const std::shared_ptr<engine::Texture>& t) { return dynamic_cast<const ImageTexture&>(*t); }

// Mean difference (0..255) between column a and column b of one frame.
double column_step(const ImageTexture& t, int a, int b) {
  double sum = 0.0;
  for (int y = 0; y < t.height(); ++y) sum += std::abs(t.pixel32(a, y).r - t.pixel32(b, y).r);
  return sum / t.height();
}
double row_step(const ImageTexture& t, int a, int b) {
  double sum = 0.0;
  for (int x = 0; x < t.width(); ++x) sum += std::abs(t.pixel32(x, a).r - t.pixel32(x, b).r);
  return sum / t.width();
}
double frame_step(const ImageTexture& a, const ImageTexture& b) {
  double sum = 0.0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) sum += std::abs(a.pixel32(x, y).r - b.pixel32(x, y).r);
  return sum / (a.width() * a.height());
}

TEST(CausticFrames, TileSeamlesslyAndLoopWithoutAJump) {
  constexpr int kFrames = 16, kSize = 128;
  const auto frames = engine::make_caustic_frames(kFrames, kSize);
  ASSERT_EQ(frames.size(), static_cast<std::size_t>(kFrames));
  double inner = 0.0, seam = 0.0, rows = 0.0, row_seam = 0.0, moves = 0.0;
  for (const auto& f : frames) {
    const ImageTexture& t = image(f);
    ASSERT_EQ(t.width(), kSize);
    ASSERT_EQ(t.height(), kSize);
    EXPECT_FALSE(t.has_unapplied_writes());
    EXPECT_EQ(t.wrap_mode, engine::WrapMode::Repeat);
    // The seam against the steps between the pixels on either side of it.
    for (int i : {kSize - 3, kSize - 2, 0, 1}) {
      inner += column_step(t, i, i + 1) / 4.0;
      rows += row_step(t, i, i + 1) / 4.0;
    }
    seam += column_step(t, kSize - 1, 0);
    row_seam += row_step(t, kSize - 1, 0);
    int dark = 0, bright = 0;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const engine::Rgba8 p = t.pixel32(x, y);
        EXPECT_EQ(p.a, 255);
        dark += p.r < 140 ? 1 : 0;
        bright += p.r > 230 ? 1 : 0;
      }
    }
    // Mostly the dimmer floor, crossed by a net of full light.
    EXPECT_GT(dark, kSize * kSize / 3);
    EXPECT_GT(bright, kSize * kSize / 50);
  }
  // Across the tile's edge the pattern runs on as it does between any two neighbouring pixels.
  EXPECT_LT(seam, inner * 1.5);
  EXPECT_LT(row_seam, rows * 1.5);
  for (int i = 0; i + 1 < kFrames; ++i) moves += frame_step(image(frames[i]), image(frames[i + 1]));
  moves /= kFrames - 1;
  EXPECT_GT(moves, 1.0) << "the net drifts";
  EXPECT_LT(frame_step(image(frames.back()), image(frames.front())), moves * 1.6) << "the loop closes";
  EXPECT_GT(frame_step(image(engine::make_caustic_frames(1, kSize, 2)[0]), image(frames[0])), 1.0)
      << "another seed, another net";
}

}  // namespace
