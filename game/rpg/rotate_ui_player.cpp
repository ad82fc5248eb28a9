/*
 * Sets the preview to its start angle on enabling, then lets each press decide through CanRotate
 * whether the first touch may turn it. The flag outlasts the release and holds until the next
 * press.
 */
#include "game/rpg/rotate_ui_player.hpp"

#include "engine/input/input.hpp"
#include "engine/scene/world.hpp"
#include "game/rpg/rotate_input.hpp"

void RotateUIPlayer::describe(engine::TypeBuilder<RotateUIPlayer>& t) {
  t.field("PlayerTrans", &RotateUIPlayer::PlayerTrans);
  t.field("CanRotate", &RotateUIPlayer::CanRotate);
  t.field("RotateValue", &RotateUIPlayer::RotateValue);
  t.method("SetRotate", &RotateUIPlayer::SetRotate);
}

void RotateUIPlayer::on_enable() { SetRotate(RotateValue); }

void RotateUIPlayer::SetRotate(float angle) {
  if (engine::Node* model = PlayerTrans.get()) model->transform().set_euler_angles({-90.0f, -180.0f, angle});
}

void RotateUIPlayer::on_frame() {
  const engine::InputSystem& input = engine::InputSystem::of(world());
  engine::Vec2 pressAt;
  if (RotateInput::PrimaryPressed(input, pressAt)) {
    CanRotate = true;
    engine::UiEvents::of(world()).raycast_all(pressAt, hits_);
    // Only the first hit counts, and one without a node blocks turning too. No hit at all leaves
    // turning allowed.
    if (!hits_.empty() && (!hits_.front().node || hits_.front().node->name() != "RawPlayer")) {
      CanRotate = false;
      return;
    }
  }
  float dx = 0.0f;
  if (CanRotate && RotateInput::FirstTouchMoved(input, dx)) {
    if (engine::Node* model = PlayerTrans.get()) model->transform().rotate({0.0f, 0.0f, -dx});
  }
}
