#pragma once
// Small shared vocabulary of the UI toolkit: axes, alignments, padding.

#include "engine/core/math.hpp"
#include "engine/scene/type.hpp"

namespace engine {

enum class UiAxis { Horizontal = 0, Vertical = 1 };

// Where content sits inside a box: text inside its rectangle, children inside a layout group.
enum class UiAlign {
  UpperLeft = 0,
  UpperCenter = 1,
  UpperRight = 2,
  MiddleLeft = 3,
  MiddleCenter = 4,
  MiddleRight = 5,
  LowerLeft = 6,
  LowerCenter = 7,
  LowerRight = 8,
};

// The alignment as fractions of the box: x 0 left .. 1 right, y 0 bottom .. 1 top.
constexpr Vec2 ui_align_fraction(UiAlign a) {
  const int i = static_cast<int>(a);
  return {static_cast<float>(i % 3) * 0.5f, 1.0f - static_cast<float>(i / 3) * 0.5f};
}

// Inner margins of a layout group, in canvas units.
struct UiPadding {
  ZEVO_RECORD(UiPadding)
  static void describe(TypeBuilder<UiPadding>& t);
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  constexpr int horizontal() const { return left + right; }
  constexpr int vertical() const { return top + bottom; }
  constexpr bool operator==(const UiPadding&) const = default;
};

// The UI's own layout generation: bumped by every change of a rectangle's layout inputs, so cached
// rectangles know when to recompute. Main thread only.
std::uint64_t ui_layout_generation();
void ui_bump_layout_generation();

}  // namespace engine

ZEVO_ENUM(engine::UiAxis, {"Horizontal", 0}, {"Vertical", 1})
ZEVO_ENUM(engine::UiAlign, {"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2}, {"MiddleLeft", 3},
          {"MiddleCenter", 4}, {"MiddleRight", 5}, {"LowerLeft", 6}, {"LowerCenter", 7}, {"LowerRight", 8})
