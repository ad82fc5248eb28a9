#pragma once
// Developer tool: turns the orbit camera rig with the left stick's x and turns its own node toward
// the camera's heading while the stick is off centre (to try rig speeds and follow turning).

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/kits/camera_rig.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"

class TestCameraRig : public engine::Component {
  ZEVO_COMPONENT(TestCameraRig, engine::Component)
  static void describe(engine::TypeBuilder<TestCameraRig>& t);

  engine::Handle<engine::OrbitCamera> freeLookCam;
  engine::Handle<engine::Node> CameraTrans;
  engine::Vec3 targetEuler;

  void on_fixed_step() override { UpdateRotate(); }
  void UpdateRotate();
};
