#pragma once
// A tracked camera finger: where it was last seen and in which phase.

#include "engine/core/math.hpp"
#include "engine/input/input_event.hpp"

struct TouchInfo {
  engine::Vec2 position;
  engine::TouchStage phase = engine::TouchStage::Began;
};
