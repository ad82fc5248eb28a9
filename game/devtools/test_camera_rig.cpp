/*
 * Steers once per fixed step: the stick's x feeds the orbit rig, and the camera's yaw becomes the
 * heading that the node closes in on.
 */
#include "game/devtools/test_camera_rig.hpp"

#include "engine/input/input.hpp"

void TestCameraRig::describe(engine::TypeBuilder<TestCameraRig>& t) {
  t.field("freeLookCam", &TestCameraRig::freeLookCam)
      .field("CameraTrans", &TestCameraRig::CameraTrans)
      .field("targetEuler", &TestCameraRig::targetEuler);
  t.method("UpdateRotate", &TestCameraRig::UpdateRotate);
}

void TestCameraRig::UpdateRotate() {
  const engine::Vec2 stick = engine::Controller::stick();
  const engine::Vec3 own = transform().euler_angles();
  float target_yaw = own.y;
  if (stick != engine::Vec2::zero()) {
    if (stick.x != 0.0f) {
      if (engine::OrbitCamera* rig = freeLookCam.get()) rig->add_x_axis(2.0f * stick.x);
    }
    if (engine::Node* cam = CameraTrans.get()) target_yaw = cam->transform().euler_angles().y;
  }
  targetEuler = {own.x, target_yaw, own.z};
  // Covers a tenth of the way per step, so the turn slows as it nears the target. With the stick
  // centred the target is the node's own rotation.
  transform().set_rotation(engine::nlerp(transform().rotation(), engine::Quat::euler(targetEuler), 0.1f));
}
