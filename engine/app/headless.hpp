#pragma once
// The headless driver: the same loop as the window, with a fixed frame delta and no display.

#include <cstdint>

#include "engine/scene/world.hpp"

namespace engine {

struct HeadlessRun {
  std::int64_t frames = 0;
  std::int64_t fixed_steps = 0;
  double game_seconds = 0.0;
  double wall_seconds = 0.0;
};

// Steps `world` for `seconds` of simulated time in frames of `frame_dt` as fast as it can.
HeadlessRun run_headless(World& world, double seconds, double frame_dt = 1.0 / 60.0);

}  // namespace engine
