#pragma once
// The pointer reads the preview rotators share: the primary pointer is the left mouse button or the
// first touch; drags are measured on the first touch only.

#include "engine/input/input.hpp"

struct RotateInput {
  // Pressed in this frame; `at` is where.
  static bool PrimaryPressed(const engine::InputSystem& input, engine::Vec2& at) {
    if (input.touch_count() > 0) {
      const engine::Touch t = input.touch(0);
      if (t.phase == engine::TouchStage::Began) {
        at = t.position;
        return true;
      }
    }
    if (input.mouse_pressed(0)) {
      at = input.mouse_position();
      return true;
    }
    return false;
  }

  static bool PrimaryReleased(const engine::InputSystem& input) {
    if (input.touch_count() > 0) {
      const engine::TouchStage p = input.touch(0).phase;
      if (p == engine::TouchStage::Ended || p == engine::TouchStage::Cancelled) return true;
    }
    return input.mouse_released(0);
  }

  // The first touch moved in this frame; `dx` is its horizontal movement in pixels.
  static bool FirstTouchMoved(const engine::InputSystem& input, float& dx) {
    if (input.touch_count() == 0) return false;
    const engine::Touch t = input.touch(0);
    if (t.phase != engine::TouchStage::Moved) return false;
    dx = t.delta_position.x;
    return true;
  }
};
