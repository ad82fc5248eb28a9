/*
 * Turns a model about its y axis while CanRotate holds. A press casts a ray through the interface
 * camera and sets the flag only if it meets the model, a release clears it, and SetRotate sets it
 * directly together with the angle. With no camera, a press leaves the flag as it was.
 */
#include "game/rpg/rotate_zevo.hpp"

#include "engine/input/input.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/scene/world.hpp"
#include "game/rpg/rotate_input.hpp"
#include "game/ui/ui_manager.hpp"

namespace {
constexpr float kRayLength = 2000.0f;
}

void RotateZevo::describe(engine::TypeBuilder<RotateZevo>& t) {
  t.field("PlayerTrans", &RotateZevo::PlayerTrans);
  t.field("UICamera", &RotateZevo::UICamera);
  t.field("RotateName", &RotateZevo::RotateName);
  t.field("CanRotate", &RotateZevo::CanRotate);
  t.method("SetRotate", &RotateZevo::SetRotate);
}

void RotateZevo::on_enable() {
  // Only unset handles are filled, so a choice made beforehand survives each enabling.
  if (!PlayerTrans) PlayerTrans = node().child(0);
  if (!UICamera) {
    if (const GameUI::UIManager* ui = GameUI::UIManager::Instance.get()) UICamera = ui->UICamera;
  }
}

void RotateZevo::on_frame() {
  const engine::InputSystem& input = engine::InputSystem::of(world());
  engine::Vec2 pressAt;
  if (RotateInput::PrimaryPressed(input, pressAt)) {
    const engine::Camera* camera = UICamera.get();
    if (!camera) return;
    CanRotate = true;
    const engine::Ray ray = camera->screen_point_to_ray(pressAt);
    engine::RayHit hit;
    // Only the interface layer: the model stands among the screen's own objects.
    static const engine::QueryFilter kUiOnly(engine::layer_bit(engine::kLayerUi));
    if (engine::PhysicsWorld::of(world()).raycast(ray.origin, ray.direction, hit, kRayLength, kUiOnly)) {
      const engine::Node* hitNode = hit.node();
      // Leaves with the flag still true; the turning itself starts in a later frame, when the
      // touch moves.
      if (hitNode && (hitNode->name() == RotateName || hitNode->tag() == "Creature")) return;
    }
    CanRotate = false;
    return;
  }
  if (RotateInput::PrimaryReleased(input)) {
    CanRotate = false;
    return;
  }
  float dx = 0.0f;
  if (CanRotate && RotateInput::FirstTouchMoved(input, dx)) {
    if (engine::Node* model = PlayerTrans.get()) model->transform().rotate({0.0f, -dx, 0.0f});
  }
}

void RotateZevo::SetRotate(bool isRotate, float angle) {
  // The flag set here lasts only until the next press or release decides anew.
  CanRotate = isRotate;
  if (engine::Node* model = PlayerTrans.get()) model->transform().set_euler_angles({-90.0f, -180.0f, angle});
}
