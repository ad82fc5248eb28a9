/*
 * Turns stick, finger and mouse input into a push on the creature's body, a turn of its heading
 * and an orbit of the follow camera. on_create prepares the state name lists and on_start finds
 * the camera; without it the input steps do nothing. MoveStep picks the push from the current
 * state and the stick, while UpdateRotate turns the body, called from on_frame or, in the older
 * form, from MoveStep. UpdateRotate also sets CanXValue, by which TouchMove knows whether a
 * sideways drag may orbit the camera.
 */
#include "game/creatures/large_bipeds/player_harness.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/body.hpp"
#include "engine/platform/application.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/world.hpp"
#include "engine/terrain/terrain.hpp"
#include "engine/ui/ui_events.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/rpg/player.hpp"
#include "game/ui/ui_main_scene.hpp"

using engine::Vec2;
using engine::Vec3;

void PlayerHarness::describe(engine::TypeBuilder<PlayerHarness>& t) {
  t.field("xAxisSpeed", &PlayerHarness::xAxisSpeed);
  t.field("xAxisSpeed2", &PlayerHarness::xAxisSpeed2);
  t.field("yAxisSpeed", &PlayerHarness::yAxisSpeed);
  t.field("bottomRigIndex", &PlayerHarness::bottomRigIndex);
  t.field("minZoomDistance", &PlayerHarness::minZoomDistance);
  t.method("RefreshCameraValue", &PlayerHarness::RefreshCameraValue);
}

namespace {

// Calls fn once for each run of non-space characters. Repeated, leading and trailing spaces yield
// no empty words: "Run  RunGrowl " gives Run and RunGrowl. The views point into text, so a caller
// that keeps them must copy, as on_create does.
template <class Fn>
void each_word(std::string_view text, Fn&& fn) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ') ++j;
    if (j > i) fn(text.substr(i, j - i));
    i = j;
  }
}

// The horizontal unit vector at a yaw in degrees (0 along +Z, 90 along +X).
Vec3 heading(float yaw_deg) {
  const float r = yaw_deg * engine::kDeg2Rad;
  return {std::sin(r), 0.0f, std::cos(r)};
}

}  // namespace

void PlayerHarness::on_create() {
  if (harness_ && harness_->fills_source && source.empty())
    for (engine::AudioSource* s : node().get_components<engine::AudioSource>()) source.emplace_back(s);
  // Clearing first keeps a repeated call from adding every name twice. The prefix turns short
  // names into full ones, so "Rex|" and "Run" give "Rex|Run", the form InList compares with.
  locomotion_.clear();
  run_.clear();
  rest_.clear();
  if (rows_ && harness_) {
    const std::string prefix(rows_->prefix);
    each_word(harness_->locomotion, [&](std::string_view s) { locomotion_.emplace_back(prefix + std::string(s)); });
    each_word(harness_->run, [&](std::string_view s) { run_.emplace_back(prefix + std::string(s)); });
    each_word(harness_->rest, [&](std::string_view s) { rest_.emplace_back(prefix + std::string(s)); });
  }
  SpeciesFrame::on_create();
}

void PlayerHarness::on_start() {
  Creature::on_start();
  engine::Camera* cam = engine::Camera::main();
  engine::OrbitCamera* orbit = world().find_first<engine::OrbitCamera>();
  CameraTrans = cam ? engine::Handle<engine::Node>(&cam->node()) : engine::Handle<engine::Node>();
  freeLookCam = engine::Handle<engine::OrbitCamera>(orbit);
  // The older form neither zooms nor reads rig 2, so any orbit camera will do for it.
  controlled_ = cam && orbit && (Older() || orbit->orbit_count() >= 3);
  if (!controlled_) {
    engine::log_error("{} on '{}': the scene has no {}; the animal is left uncontrolled", type().name, node().name(),
                      !cam ? "main camera" : Older() ? "orbit camera" : "orbit camera with three rigs");
  }
  if (Older()) return;
  // The scene's radius for rig 2 replaces the default and becomes the farthest zoom. It must not
  // be below minZoomDistance, since std::clamp in TouchMove is undefined for a reversed range.
  if (controlled_) maxZoomDistance = orbit->radius(2);
  RefreshCameraValue();
  // The callback captures this, so on_destroy has to disconnect it before the object goes away.
  sensitivity_ = PlayerPrefsKey::OnSensitivityChanged().connect([this] { RefreshCameraValue(); });
}

void PlayerHarness::on_destroy() {
  sensitivity_.disconnect();
  Creature::on_destroy();
}

// Overwrites the three gains, including values set on the fields beforehand. A sensitivity of 50
// gives 2.0, 0.3 and 0.002, the same as the field defaults.
void PlayerHarness::RefreshCameraValue() {
  const float s = static_cast<float>(PlayerPrefsKey::sensitivity);
  xAxisSpeed = s * 0.04f;
  xAxisSpeed2 = s * 0.006f;
  yAxisSpeed = s * 0.00004f;
}

bool PlayerHarness::InList(const std::vector<engine::Name>& names, const engine::StateInfo& s) const {
  const engine::Name id = s.full_name();
  return s.valid() && std::find(names.begin(), names.end(), id) != names.end();
}

Vec2 PlayerHarness::Stick() { return engine::InputSystem::of(world()).controller().stick(); }

bool PlayerHarness::MousePlatform() { return engine::InputSystem::of(world()).mouse_present(); }

void PlayerHarness::MoveStep(const engine::StateInfo& CurrAnm) {
  using SwimForm = species::HarnessRow::SwimForm;
  if (harness_ && harness_->swim != SwimForm::None && RootBone())
    MoveFixedUpdate(CurrAnm, SwimAlong());
  else
    MoveFixedUpdate(CurrAnm);
  // The older form turns the body here, before the state chain, at the physics rate.
  if (Older()) UpdateRotate();
}

void PlayerHarness::MoveFixedUpdate(const engine::StateInfo& CurrAnm) { MoveImpl(CurrAnm, nullptr); }

void PlayerHarness::MoveFixedUpdate(const engine::StateInfo& CurrAnm, Vec3 dir) { MoveImpl(CurrAnm, &dir); }

// A null swimDir means the land form. The push is rebuilt on every call from the stick and the
// current state, and MoveVec keeps the last vector worked out.
void PlayerHarness::MoveImpl(const engine::StateInfo& CurrAnm, const Vec3* swimDir) {
  engine::Body* b = body.get();
  if (!b || !harness_ || !controlled_) return;
  const Vec2 stick = Stick();
  float X = stick.x, Y = stick.y;
  if (harness_->glides) {
    if (UIMainScene* hud = GameSceneHud()) {
      // Any touch of the stick ends the glide in the first physics step that sees it.
      if ((X != 0.0f || Y != 0.0f) && hud->IsGliding()) hud->SetGlideState(false);
      // The glide flag is read again after the line above may have cleared it, so the forced
      // forward axis applies only with the stick centred.
      if (CanFly && hud->IsGliding()) Y = 1.0f;
    }
    // Leaving here also skips the velocity reset at the end, which would otherwise cancel the
    // horizontal motion of the flight.
    if (HoldsPush()) return;
  }
  const bool older = harness_->older;
  // The two forms test opposite lists. An invalid state is in no list, so it counts as moving in
  // the older form and as resting in the other.
  const bool moving = older ? !InList(rest_, CurrAnm) : InList(locomotion_, CurrAnm);
  if (moving && (X != 0.0f || Y != 0.0f)) {
    const species::HarnessRow& h = *harness_;
    // With no player the speed is zero, leaving only the dry bonus. The bonus is added before the
    // airborne factor and is scaled by it too: speed 10, bonus 2 and factor 0.2 give 2.4.
    float s = (Player::Instance ? Player::Instance->Speed() : 0.0f) * SpeedFactor(CurrAnm);
    if (!IsInWater) s += h.dry_bonus;
    if (!IsOnGround) s *= h.off_ground;
    const bool run = !older && InList(run_, CurrAnm);
    // The older form knows no run states: a stick pushed far forward gives the full push anywhere.
    const bool full_forward = older || run;
    if (!older && PlayerPrefsKey::MoveControlType != 0) {
      engine::Node* cam = CameraTrans.get();
      const float camYaw = cam ? cam->transform().euler_angles().y : 0.0f;
      // The sine-first argument order measures the angle from +Z: stick (1, 0) gives 90 degrees
      // and, with the camera at yaw 0, a push along +X. The heading has unit length, so how far
      // the stick is pushed matters only to the gate.
      const Vec3 dir = heading(std::atan2(X, Y) * engine::kRad2Deg + camYaw);
      bool full = false;
      // Each axis is tested by itself, not the stick's length: (0.4, 0.4) passes no gate, while
      // (0.6, 0) passes C in any locomotion state and A or B only in a run.
      switch (h.gate) {
        case species::CameraGate::A: full = run && (std::max(X, Y) > 0.5f || X < -0.5f); break;
        case species::CameraGate::B: full = run && (std::max(X, Y) > 0.5f || std::min(X, Y) < -0.5f); break;
        case species::CameraGate::C: full = X < -0.5f || X > 0.5f || Y > 0.5f; break;
      }
      MoveVec = full ? dir * (s * h.fast) : dir * (s * h.camera_slow);
      // A swimmer that climbs with its root takes the root's climb into the heading's push.
      if (swimDir && h.swim == species::HarnessRow::SwimForm::Climbing)
        MoveVec = Vec3{dir.x, swimDir->y, dir.z} * (full ? s : s * h.camera_slow);
    } else {
      const Vec3 f = swimDir ? *swimDir : transform().forward();
      if (Y < 0.0f) {
        // Y is negative here, so it both reverses the push and scales it: speed 10 at Y -0.4 with
        // factor 0.3 gives -1.2 along f. The forward push below has two fixed strengths and does
        // not scale with Y.
        MoveVec = f * (Y * s * ((!run || Y > -0.5f) ? h.backward : h.backward_run));
      } else if (Y > 0.0f) {
        MoveVec = (!full_forward || Y < 0.5f) ? f * (s * h.forward_slow) : f * (s * h.fast);
      } else {
        // Only X is off centre: re-applying the last vector would push with a stale vertical velocity.
        return;
      }
    }
    b->add_force(MoveVec, engine::PushMode::Acceleration);
    return;
  }
  // With the stick centred or in a state that doesn't walk, horizontal motion stops at once
  // instead of sliding. The vertical part is kept so that a fall continues.
  const Vec3 v = b->velocity();
  MoveVec = {0.0f, v.y, 0.0f};
  b->set_velocity({0.0f, v.y, 0.0f});
}

// Beside the drink button; looked up once the scene's screen and settings are known.
void PlayerHarness::FindSwimButtons() {
  // Set before the search, so a display without the buttons is not searched again every step.
  swim_buttons_sought_ = true;
  const engine::Node* water = UIMainScene::Instance ? UIMainScene::Instance->WaterButton.get() : nullptr;
  const engine::Node* hud = water ? water->parent_node() : nullptr;
  if (!hud) return;
  for (int i = 0; i < hud->child_count(); ++i) {
    engine::Node* c = hud->child(i);
    if (c->name() == "Touch Button Up Swim") ButtonUp = engine::Handle<engine::Node>(c);
    if (c->name() == "Touch Button Down Swim") ButtonDown = engine::Handle<engine::Node>(c);
  }
}

// Actions 8 and 9 swim up and down; they and their buttons follow the water, and change only on a change.
void PlayerHarness::SwimButtons(bool atWater) {
  engine::Node* up = ButtonUp.get();
  // The up button's own active flag serves as the record of the last state. Without that button
  // neither the down button nor the two actions are switched.
  if (!up || up->active_self() == atWater) return;
  up->set_active(atWater);
  if (engine::Node* down = ButtonDown.get()) down->set_active(atWater);
  engine::ControllerLayer& controls = engine::InputSystem::of(world()).controller();
  controls.set_action_enabled(8, atWater);
  controls.set_action_enabled(9, atWater);
}

void PlayerHarness::GroundUnstuckGuard() {
  const Manager* m = main.get();
  const engine::Terrain* t = m ? m->T.get() : nullptr;
  if (!t) return;
  const Vec3 p = transform().position();
  const float h = t->world_height(p);
  // With water at 10 and terrain at 12, the height test passes (12 > 10.2) and a body below 11.85
  // is counted. A single step that fails the test starts the count again.
  if ((IsInWater || IsOnWater) && h > waterY + groundPriorityEps && p.y < h - belowGroundMargin)
    ++_groundUnstuckCounter;
  else
    _groundUnstuckCounter = 0;
  if (_groundUnstuckCounter < unstuckAfterFrames) return;
  // posY is set rather than the transform, and only downward velocity is removed, so a rising body
  // keeps its speed.
  posY = h - crouch;
  if (engine::Body* b = body.get()) {
    const Vec3 v = b->velocity();
    if (v.y < 0.0f) b->set_velocity({v.x, 0.0f, v.z});
  }
  _groundUnstuckCounter = 0;
}

void PlayerHarness::UpdateRotate() {
  if (!controlled_) return;
  engine::Body* b = body.get();
  float X = 0.0f, Y = 0.0f;
  // A dead creature keeps X and Y at zero, so the stick can't turn it, and the water buttons are
  // left as they were.
  if (IsDead) {
    if (b) b->set_velocity({});
  } else {
    const Vec2 stick = Stick();
    X = stick.x;
    Y = stick.y;
    const Manager* m = main.get();
    if (m && m->environmentState == Manager::EnvironmentState::GameScene && UIMainScene::Instance) {
      if (harness_ && harness_->swim_buttons) {
        if (!swim_buttons_sought_) FindSwimButtons();
        SwimButtons(IsOnWater || IsInWater);
      }
      if (!harness_ || harness_->drink_button) UIMainScene::Instance->SetWaterState(IsOnWater || IsInWater);
    }
  }
  // Sideways drags may orbit the camera unless the branch below, where stick X already swings it,
  // takes that away for this step.
  CanXValue = true;
  const Vec3 n = normAng.euler_angles();
  engine::Transform& tr = transform();
  // A glide turns the body toward the camera with the stick centred.
  if (X != 0.0f || Y != 0.0f || GlideActive()) {
    float yaw = 0.0f;
    engine::Node* cam = CameraTrans.get();
    const float camYaw = cam ? cam->transform().euler_angles().y : 0.0f;
    if (!Older() && PlayerPrefsKey::MoveControlType != 0) {
      yaw = std::atan2(X, Y) * engine::kRad2Deg + camYaw;
    } else {
      // The older form has no gains: stick X swings the camera at the default rate.
      const float gain = Older() ? 2.0f : xAxisSpeed;
      // camYaw was read before this swing, so the body aims at the camera's earlier yaw and
      // catches up on later calls.
      if (X != 0.0f)
        if (engine::OrbitCamera* o = freeLookCam.get()) o->add_x_axis(X * gain);
      yaw = camYaw;
      CanXValue = false;
    }
    targetEuler = {n.x, yaw, n.z};
    // Each call covers a tenth of the blend that remains, so the turn slows as it nears the
    // target: a pure yaw of 90 degrees starts with a step of about 8.
    tr.set_rotation(engine::nlerp(tr.rotation(), engine::Quat::euler(targetEuler), 0.1f));
  } else {
    // With no steering the body keeps its yaw and only its tilt follows normAng.
    targetEuler = {n.x, tr.euler_angles().y, n.z};
    tr.set_rotation(engine::nlerp(tr.rotation(), engine::Quat::euler(targetEuler), Ang_T * 2.0f));
  }
}

void PlayerHarness::on_frame() {
  if (!Older()) UpdateRotate();
  if (!controlled_) return;
  engine::InputSystem& input = engine::InputSystem::of(world());
  if (MousePlatform()) {
    if (!PlayerPrefsKey::IsMouseOverUGUI()) {
      if (input.mouse_pressed(0)) TouchBegin();
      else if (input.mouse_held(0)) TouchMove(0);
      else if (input.mouse_released(0)) TouchEnd();
    }
    return;
  }
  if (input.touch_count() == 0) return;
  // On a screen 1200 wide, only touches right of 400 can move the camera.
  const float third = static_cast<float>(engine::app().screen_width()) / 3.0f;
  for (int i = 0; i < 2 && i < input.touch_count(); ++i) {
    const engine::Touch t = input.touch(i);
    const bool camera_touch = t.position.x > third && IsCanTouch(t.finger_id);
    const bool first = t.finger_id == moveTouchFingerId, second = t.finger_id == moveTouchFingerId2;
    if (camera_touch && (t.phase == engine::TouchStage::Began || t.phase == engine::TouchStage::Stationary)) continue;
    if (camera_touch && t.phase == engine::TouchStage::Moved) {
      // This test comes before the finger is given a slot, so its first Moved event only claims
      // one and the camera starts to follow with the next.
      if (lastMoveTouch.phase == engine::TouchStage::Moved && (first || second)) TouchMove(i);
      if (moveTouchFingerId == -1) moveTouchFingerId = t.finger_id;
      else if (t.finger_id != moveTouchFingerId) moveTouchFingerId2 = t.finger_id;
      if (t.finger_id == moveTouchFingerId) lastMoveTouch = {t.position, engine::TouchStage::Moved};
      else if (t.finger_id == moveTouchFingerId2) lastMoveTouch2 = {t.position, engine::TouchStage::Moved};
      continue;
    }
    // Reached when a finger lifts, and also when it slides into the left third or over the
    // interface; either way its slot is freed for another touch.
    if (first) {
      moveTouchFingerId = -1;
      lastMoveTouch.phase = engine::TouchStage::Ended;
    } else if (second) {
      moveTouchFingerId2 = -1;
      lastMoveTouch2.phase = engine::TouchStage::Ended;
    }
  }
}

void PlayerHarness::TouchBegin() {
  if (!MousePlatform()) return;
  const Vec2 m = engine::InputSystem::of(world()).mouse_position();
  mousePos = {m.x, m.y, 0.0f};
}

void PlayerHarness::TouchMove(int touchIndex) {
  engine::InputSystem& input = engine::InputSystem::of(world());
  Vec2 d;
  if (MousePlatform()) {
    const Vec2 m = input.mouse_position();
    // The mouse gives positions only, so the delta is taken from the point stored by TouchBegin or
    // by the previous call.
    d = {m.x - mousePos.x, m.y - mousePos.y};
    mousePos = {m.x, m.y, 0.0f};
  } else {
    d = input.touch(touchIndex).delta_position;
  }
  touchDeltaPosition = d;
  engine::OrbitCamera* o = freeLookCam.get();
  if (!o) return;
  if (Older()) {
    // Fixed gains; a vertical drag only moves the rig blend.
    if (CanXValue) {
      _move_value = d.x * 0.3f;
      o->add_x_axis(_move_value);
    }
    _move_value2 = d.y;
    o->set_y_axis(o->y_axis() + d.y * -0.002f);
    return;
  }
  if (CanXValue || GlideActive()) {
    touchDeltaX = d.x * xAxisSpeed2;
    o->add_x_axis(touchDeltaX);
  }
  touchDeltaY = d.y;
  const float r = o->radius(bottomRigIndex);
  auto zoom = [&] {
    // At the default gain of 0.002 and a farthest radius of 10, a drag of 50 changes the radius by
    // 1, before the clamp.
    o->set_radius(bottomRigIndex,
                  std::clamp(r - d.y * yAxisSpeed * maxZoomDistance, minZoomDistance, maxZoomDistance));
  };
  // Rig blend and zoom form one continuous path. An upward drag lowers the camera to the bottom
  // rig and then zooms in; a downward drag first zooms back out to the full radius and only then
  // raises the camera.
  if (d.y > 0.0f) {
    if (o->y_axis() <= 0.001f) zoom();
    else o->set_y_axis(o->y_axis() - d.y * yAxisSpeed);
  } else {
    if (r < maxZoomDistance) zoom();
    else o->set_y_axis(o->y_axis() - d.y * yAxisSpeed);
  }
}

// Returns null outside a game scene even when a display exists, so callers have to test the
// result.
UIMainScene* PlayerHarness::GameSceneHud() const {
  const Manager* m = main.get();
  if (!m || m->environmentState != Manager::EnvironmentState::GameScene) return nullptr;
  return UIMainScene::Instance.get();
}

bool PlayerHarness::GlideActive() const {
  if (!harness_ || !harness_->glides) return false;
  const UIMainScene* hud = GameSceneHud();
  return hud && hud->IsGliding();
}

// Without an interface event system nothing can cover the screen, so every finger is accepted.
bool PlayerHarness::IsCanTouch(int fingerId) const {
  const engine::UiEvents* events = world().system<engine::UiEvents>();
  return !events || !events->is_pointer_over_ui(fingerId);
}
