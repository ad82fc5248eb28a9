#pragma once
// The home camera's two presets: each of the orbit camera's three rigs gets a height, a radius and an
// aim offset, one set around the player's animal and a wider one for building.

#include <vector>

#include "engine/core/math.hpp"
#include "engine/scene/type.hpp"

namespace Home {

struct OrbitValue {
  ZEVO_RECORD(OrbitValue)
  static void describe(engine::TypeBuilder<OrbitValue>& t);
  float h = 0.0f;  // the rig's height
  float r = 1.0f;  // the rig's radius
};

struct CameraValue {
  ZEVO_RECORD(CameraValue)
  static void describe(engine::TypeBuilder<CameraValue>& t);

  // One entry per orbit rig; the check at load asks for all three.
  static constexpr int kRigs = 3;

  std::vector<OrbitValue> CommonOrbit;
  std::vector<engine::Vec3> CommonOffset;
  std::vector<OrbitValue> BuildOrbit;
  std::vector<engine::Vec3> BuildOffset;
};

}  // namespace Home
