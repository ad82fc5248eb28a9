#pragma once
// The screen the main cameras draw to, in pixels. The application layer owns the numbers (the window
// backend reports them, tests set them); this is the render module's view of them.

#include "engine/core/math.hpp"

namespace engine {

struct Screen {
  static int width();
  static int height();
  static void set_size(int width, int height);
  static Vec2 size() { return {static_cast<float>(width()), static_cast<float>(height())}; }
};

}  // namespace engine
