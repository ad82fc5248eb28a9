/*
 * Moves the character twice a frame through its controller: along the ground toward the input
 * direction, then vertically by the speed that gravity and jumps build up. The ground test runs
 * first because the fall-speed reset and the jump both depend on it. Without a controller the node
 * still turns but does not walk or fall.
 */
#include "game/devtools/third_person_controller.hpp"

#include <cmath>

#include "engine/input/input_axes.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/scene/world.hpp"

void ThirdPersonController::describe(engine::TypeBuilder<ThirdPersonController>& t) {
  t.field("controller", &ThirdPersonController::controller)
      .field("cam", &ThirdPersonController::cam)
      .field("speed", &ThirdPersonController::speed)
      .field("turnSmoothTime", &ThirdPersonController::turnSmoothTime)
      .field("turnSmoothVelocity", &ThirdPersonController::turnSmoothVelocity)
      .field("gravity", &ThirdPersonController::gravity)
      .field("jumpHeight", &ThirdPersonController::jumpHeight)
      .field("velocity", &ThirdPersonController::velocity)
      .field("groundCheck", &ThirdPersonController::groundCheck)
      .field("groundDistance", &ThirdPersonController::groundDistance)
      .field("groundMask", &ThirdPersonController::groundMask)
      .field("isGrounded", &ThirdPersonController::isGrounded);
}

void ThirdPersonController::on_frame() {
  const float dt = static_cast<float>(world().time().delta);
  engine::CharacterController* body = controller.get();
  const engine::Vec3 check = groundCheck ? groundCheck->transform().position() : transform().position();
  // The character's own colliders are not ground.
  const engine::QueryFilter filter(static_cast<engine::LayerMask>(groundMask), engine::TriggerHits::Ignore, &node());
  isGrounded = engine::PhysicsWorld::of(world()).check_sphere(check, groundDistance, filter);
  // While standing, gravity would otherwise pile up fall speed; the small downward speed that is
  // left keeps pressing the body onto the ground.
  if (isGrounded && velocity.y < 0.0f) velocity.y = -2.0f;

  const float h = engine::InputAxes::axis_raw(engine::InputAxis::Horizontal);
  const float v = engine::InputAxes::axis_raw(engine::InputAxis::Vertical);
  const engine::Vec3 direction = engine::Vec3{h, 0.0f, v}.normalized();
  if (direction.length() >= 0.1f) {
    const float cam_yaw = cam ? cam->transform().euler_angles().y : 0.0f;
    // x comes first so that 0 degrees is forward: pushing right gives 90, and with the camera at
    // 30 the heading is 120.
    const float target = engine::atan2_deg(direction.x, direction.z) + cam_yaw;
    const float current = transform().euler_angles().y;
    // The goal is the nearest equal angle, so the turn takes the short way: from 350 to 10 it aims
    // at 370.
    const float yaw = engine::smooth_damp(current, current + engine::delta_angle(current, target), turnSmoothVelocity,
                                          turnSmoothTime, engine::kInfinity, dt);
    transform().set_rotation(engine::Quat::euler(0.0f, yaw, 0.0f));
    // Walks along target, not the smoothed yaw, so the direction changes at once.
    const engine::Vec3 walk = (engine::Quat::euler(0.0f, target, 0.0f) * engine::Vec3::forward()).normalized();
    if (body) body->move(walk * speed * dt);
  }
  if (engine::InputAxes::button_pressed(engine::InputButton::Jump) && isGrounded) {
    // Take-off speed that just reaches jumpHeight: 1.5 at -9.81 gives the root of 29.43, about
    // 5.42. gravity must stay negative for the root to exist.
    velocity.y = std::sqrt(jumpHeight * -2.0f * gravity);
  }
  velocity.y += gravity * dt;
  if (body) body->move(velocity * dt);
}
