/*
 * Runs a world for a span of simulated time and reports the frames, fixed steps, game time and
 * wall time it took.
 */
#include "engine/app/headless.hpp"

#include <chrono>

namespace engine {

HeadlessRun run_headless(World& world, double seconds, double frame_dt) {
  const auto start = std::chrono::steady_clock::now();
  const std::int64_t frames0 = world.time().frame_count;
  const std::int64_t steps0 = world.time().fixed_step_count;
  const double time0 = world.time().time;
  world.run_for(seconds, frame_dt);
  HeadlessRun r;
  // Differences from the starting counters, so a world that has already run reports only this run.
  r.frames = world.time().frame_count - frames0;
  r.fixed_steps = world.time().fixed_step_count - steps0;
  r.game_seconds = world.time().time - time0;
  r.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return r;
}

}  // namespace engine
