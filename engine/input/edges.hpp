#pragma once
// Held state and edges of a set of buttons (keys, mouse buttons, actions), read two ways: code in a
// frame step sees the edges of this frame; code in a physics step sees the edges latched for that
// step, so every press and release is seen by exactly one physics step, whether the frame that
// brought it ran none, one or several steps.

#include <bitset>
#include <cstddef>

namespace engine {

template <std::size_t N>
class ButtonEdges {
 public:
  bool held(std::size_t i) const { return i < N && held_[i]; }
  bool pressed(std::size_t i, bool in_step) const { return i < N && (in_step ? step_down_ : frame_down_)[i]; }
  bool released(std::size_t i, bool in_step) const { return i < N && (in_step ? step_up_ : frame_up_)[i]; }
  bool any_held() const { return held_.any(); }
  bool any_pressed(bool in_step) const { return (in_step ? step_down_ : frame_down_).any(); }

  // Returns false when nothing changed (already held / not held). Between frames (`in_frame`
  // false) the edge belongs to the coming frame.
  bool press(std::size_t i, bool in_frame = true) {
    if (i >= N || held_[i]) return false;
    held_[i] = pending_down_[i] = true;
    (in_frame ? frame_down_ : next_down_)[i] = true;
    return true;
  }
  bool release(std::size_t i, bool in_frame = true) {
    if (i >= N || !held_[i]) return false;
    held_[i] = false;
    pending_up_[i] = true;
    (in_frame ? frame_up_ : next_up_)[i] = true;
    return true;
  }
  void begin_frame() {
    frame_down_ = next_down_;
    frame_up_ = next_up_;
    next_down_.reset();
    next_up_.reset();
  }
  // Hands the edges gathered since the last step to this step.
  void begin_step() {
    step_down_ = pending_down_;
    step_up_ = pending_up_;
    pending_down_.reset();
    pending_up_.reset();
  }
 private:
  std::bitset<N> held_, frame_down_, frame_up_, next_down_, next_up_, pending_down_, pending_up_, step_down_, step_up_;
};

}  // namespace engine
