/*
 * Follows the first touch to turn the lobby model or start an idle action. On Began a ray decides
 * whether CanRotate is set, Moved turns the model's parent while it is, and a quick Ended calls
 * TapAction. TapAction and on_frame share the animator's "Idle" integer: the one sets it to an
 * action number, the other back to 0 when the action is nearly through.
 */
#include "game/rpg/rotate_player.hpp"

#include "engine/input/input.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/scene/world.hpp"
#include "game/foundation/player_prefs_key.hpp"

namespace {

constexpr float kRayLength = 200.0f;
// A touch that lifts sooner than this after it came down is a tap.
constexpr double kTapSeconds = 0.2;
// An action has done its part once its animation is this far through.
constexpr float kActionDone = 0.8f;

const engine::Name& idle_param() {
  static const engine::Name kIdle("Idle");
  return kIdle;
}

}  // namespace

void RotatePlayer::describe(engine::TypeBuilder<RotatePlayer>& t) {
  t.field("PlayerTrans", &RotatePlayer::PlayerTrans);
  t.field("RotateName", &RotatePlayer::RotateName);
  t.field("IdleName", &RotatePlayer::IdleName);
  t.field("ActionIndex", &RotatePlayer::ActionIndex);
  t.field("Clips", &RotatePlayer::Clips);
  t.field("AudioSet", &RotatePlayer::AudioSet);
  t.method("TapAction", &RotatePlayer::TapAction);
}

void RotatePlayer::on_start() {
  if (!PlayerTrans) PlayerTrans = &node();
  _mainCamera = engine::Camera::main();
  if (!anm) anm = node().get_component<engine::Animator>();
  if (!AudioSet) AudioSet = node().get_component_in_children<engine::AudioSource>();
  // Made once here, so a later change of IdleName has no effect.
  idleId_ = engine::Name(IdleName);
}

void RotatePlayer::on_frame() {
  engine::InputSystem& input = engine::InputSystem::of(world());
  engine::Animator* a = anm.get();

  if (a) {
    const engine::StateInfo& current = a->current_state();
    // The state test keeps a number just set by TapAction from being cleared before the animator
    // has left the idle state. A two-second action is reset after 1.6 seconds.
    if (!current.is_name(idleId_) && a->get_int(idle_param()) != 0 && current.normalized_time > kActionDone) {
      a->set_int(idle_param(), 0);
    }
  }

  if (input.touch_count() == 0) return;
  const engine::Touch touch = input.touch(0);
  const double now = world().time().time;

  if (touch.phase == engine::TouchStage::Began) {
    CanRotate = true;
    TouchBeginTime = static_cast<float>(now);
    engine::RayHit hit;
    const engine::Camera* camera = _mainCamera.get();
    if (camera) {
      const engine::Ray ray = camera->screen_point_to_ray(touch.position);
      if (engine::PhysicsWorld::of(world()).raycast(ray.origin, ray.direction, hit, kRayLength,
                                                    engine::QueryFilter(engine::kAllLayers))) {
        const engine::Node* root = hit.root();
        // Returning here leaves CanRotate true; a miss, another object or a pointer over the
        // interface falls through to the line that clears it.
        if (root && root->name() == RotateName && !PlayerPrefsKey::IsMouseOverUGUI()) return;
      }
    }
    CanRotate = false;
  } else if (touch.phase == engine::TouchStage::Ended || touch.phase == engine::TouchStage::Cancelled) {
    // A finger the platform took away was never a tap.
    if (touch.phase == engine::TouchStage::Ended && CanRotate &&
        now - static_cast<double>(TouchBeginTime) < kTapSeconds) {
      // Down at 10.00 s and up at 10.15 s is a tap, up at 10.25 s is not. CanRotate is read before
      // it is cleared below.
      TapAction();
    }
    CanRotate = false;
  }

  if (CanRotate && touch.phase == engine::TouchStage::Moved) {
    engine::Node* model = PlayerTrans.get();
    engine::Transform* turned = model ? model->transform().parent() : nullptr;
    // A drag of 10 pixels to the right turns the parent by -10 about y; a model without a parent
    // does not turn.
    if (turned) turned->rotate({0.0f, -touch.delta_position.x, 0.0f});
  }
}

void RotatePlayer::TapAction() {
  engine::Animator* a = anm.get();
  if (!a) return;
  CurrAnm = a->current_state();
  NextAnm = a->next_state();
  if (!CurrAnm.is_name(idleId_) || ActionIndex.empty()) return;
  const int drawn = world().random().range(0, static_cast<int>(ActionIndex.size()));
  // Keeps the index at 0 or 1, and at 0 for a list of one. The clip is tested separately, so an
  // action without a sound still plays.
  const std::size_t pick = (drawn == 0 || ActionIndex.size() < 2) ? 0 : 1;
  a->set_int(idle_param(), ActionIndex[pick]);
  engine::AudioSource* audio = AudioSet.get();
  if (audio && pick < Clips.size() && Clips[pick].asset) audio->play_one_shot(Clips[pick].asset);
}
