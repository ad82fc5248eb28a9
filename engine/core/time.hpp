#pragma once
// The loop's clocks, all in double precision. Inside a physics step `time` is the fixed time and
// `delta` the fixed delta, so code written for either step reads the clock it expects.

#include <cstdint>

namespace engine {

struct Time {
  double time = 0.0;            // game time since start (scaled)
  double unscaled_time = 0.0;   // real frame deltas summed, unaffected by the scale
  double delta = 0.0;           // this frame's scaled delta (fixed delta inside a physics step)
  double unscaled_delta = 0.0;  // this frame's delta before scaling
  double fixed_delta = 0.02;    // length of one physics step
  double fixed_time = 0.0;      // game time of the latest physics step
  double frame_time = 0.0;      // game time of the current frame (what `time` reads outside physics)
  double time_scale = 1.0;
  int max_fixed_steps = 5;           // physics steps per frame at most; time beyond is dropped
  std::int64_t frame_count = 0;
  std::int64_t fixed_step_count = 0;
  bool in_fixed_step = false;
};

}  // namespace engine
