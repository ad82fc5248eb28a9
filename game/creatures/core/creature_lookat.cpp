// Head and spine look-at: the angles the species' after-animation step bends the spine, neck, head
// and tail by, computed once per physics step, together with the locomotion speed factor and the
// eased avoidance angle.

#include <fmt/format.h>

#include <cmath>
#include <string_view>

#include "engine/core/name.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/creature.hpp"

namespace {

constexpr std::string_view kCreatureTag = "Creature";

// The heading error at which the speed factor reaches 0.
constexpr float kStopTurnAngle = 135.0f;
// The avoidance angle the body eases to while the AI asks it to steer round an obstacle.
constexpr float kAvoidAngle = 135.0f;
constexpr float kAvoidGiveUp = 90.0f;
constexpr float kNoTarget = 1e-10f;
// Move value of running: the only gait in which a land animal keeps its roll.
constexpr int kRunMove = 2;

bool aims_at_target(const BehaviorName& behavior) {
  return behavior.EndsWithHunt() || behavior == Behavior::Battle || behavior.EndsWithContest();
}

// The look-at gain limit / (range - limit): finite only while the limit stays below the range.
float look_gain(float limit, float range) { return limit / (range - limit); }

// The whole part of a limit, saturated so that no template value can overflow the conversion.
int whole_degrees(float limit) {
  if (!std::isfinite(limit)) return 0;
  return static_cast<int>(engine::clamp(limit, -1.0e6f, 1.0e6f));
}

}  // namespace

// ---------------------------------------------------------------- angle helpers

float Creature::Wrap(float a) { return engine::delta_angle(0.0f, a); }

float Creature::Lerp(float a, float b, float f) { return engine::lerp(a, b, f); }

float Creature::AngleLerp(float a, float b, float f) { return engine::lerp_angle(a, b, f); }

float Creature::AngleStep(float a, float b, float m) {
  const float d = Wrap(b - a);
  if (std::fabs(d) < m) return b;
  return a + engine::sign(d) * m;
}

float Creature::Nearest(float x) { return engine::round_half_even(x); }

// ---------------------------------------------------------------- look-at

void Creature::RotateBone(IkType ikType, float maxX, float maxY, bool CanMoveHead, float t) {
  // A frozen animal keeps every angle.
  if (AnimSpeed == 0.0f) return;

  engine::Animator* animator = anm.get();
  float turn = 0.0f;
  float animPitch = 0.0f;
  int move = 0;
  // Without an animator the playback speed is what the status update would have given it.
  float playback = AnimSpeed;
  if (animator) {
    if (lookTurn_.controller != animator->controller()) {
      static const engine::Name kTurn("Turn"), kMove("Move"), kPitch("Pitch");
      lookTurn_ = animator->parameter(kTurn);
      lookMove_ = animator->parameter(kMove);
      lookPitch_ = animator->parameter(kPitch);
    }
    turn = animator->get_float(lookTurn_);
    move = animator->get_int(lookMove_);
    playback = animator->speed();
  }
  const engine::Vec3 rootPosition = transform().position();
  const engine::Vec3 rootEuler = transform().euler_angles();
  const float yaw = rootEuler.y;

  // Speed factor: full ahead, none at 135 degrees off the heading, backward beyond.
  if (!OnAttack && !OnJump) speed = size * playback * (1.0f - std::fabs(Wrap(turn - yaw)) / kStopTurnAngle);

  const Manager* settings = main.get();
  if (ikType != IkType::None && settings && settings->UseIK) SmoothLimbAngles(ikType);

  // Hit reaction.
  if (lastHit != 0.0f) {
    if (!IsDead && CanWalk) crouch = Crouch_Max * size * 0.5f;
    lastHit -= 1.0f;
  }

  const float ease = t / 10.0f;
  if (OnReset) {
    pitch = Lerp(pitch, 0.0f, ease);
    roll = Lerp(roll, 0.0f, ease);
    crouch = Lerp(crouch, 0.0f, ease);
    spineX = AngleLerp(spineX, 0.0f, ease);
    spineY = AngleLerp(spineY, 0.0f, ease);
    headX = AngleLerp(headX, 0.0f, ease);
    headY = AngleLerp(headY, 0.0f, ease);
    return;
  }

  // Avoidance: the step that gives up (past 90 degrees) already turns toward -135.
  if (avoidDelta == 0.0f) {
    avoidAdd = AngleStep(avoidAdd, 0.0f, t);
  } else {
    if (std::fabs(avoidAdd) > kAvoidGiveUp) avoidDelta = 0.0f;
    avoidAdd = AngleStep(avoidAdd, avoidDelta > 0.0f ? kAvoidAngle : -kAvoidAngle, t);
  }

  // Look target.
  engine::Node* target = objTGT.get();
  if (target && aims_at_target(behavior)) {
    lookTGT = target->transform().position();
  } else if (target && Herbivorous && behavior == Behavior::Food) {
    lookTGT = posTGT;
  } else if (loop == 0) {
    lookTGT = engine::Vec3::zero();
  }

  if (!CanMoveHead) {
    // Head and spine follow the body.
    spineX = AngleLerp(spineX, Wrap(yaw - turn) / 360.0f * maxX, Ang_T);
    if (IsOnGround && !IsInWater) {
      spineY = AngleLerp(spineY, 0.0f, ease);
      roll = AngleLerp(roll, 0.0f, ease);
      pitch = Lerp(pitch, 0.0f, ease);
    } else {
      if (animator) animPitch = animator->get_float(lookPitch_);
      const float climb = Wrap(pitch - 90.0f * animPitch) / 180.0f * maxY;
      if (!CanFly || move == kRunMove) spineY = AngleLerp(spineY, climb, Ang_T);
      roll = AngleLerp(roll, -spineX, ease);
    }
    headX = AngleLerp(headX, spineX, t);
    headY = AngleLerp(headY, spineY, t);
    return;
  }

  // The spine bends toward the side the body is still turning to.
  if (!OnTailAttack && move != 0) {
    spineX = AngleStep(spineX, Wrap(yaw - turn) / 360.0f * maxX, t);
  } else {
    spineX = AngleStep(spineX, 0.0f, ease);
  }
  spineY = AngleLerp(spineY, 0.0f, ease);
  if (CanFly || CanSwim) {
    if (!IsOnGround) roll = Lerp(roll, 0.0f, Ang_T);
  } else if (move != kRunMove || !IsOnGround) {
    roll = Lerp(roll, 0.0f, Ang_T);
  }
  crouch = Lerp(crouch, 0.0f, ease);

  const bool hasLookTarget = lookTGT.sqr_length() >= kNoTarget && engine::distance(lookTGT, rootPosition) > boxscale.z;
  if (hasLookTarget) {
    engine::Vec3 aim = lookTGT;
    if (target && target->compare_tag(kCreatureTag)) {
      if (const engine::Body* targetBody = GetCachedRigidbody(target)) aim = targetBody->world_centre_of_mass();
    }
    const engine::Vec3 look = engine::Quat::look_rotation(aim - HeadPos).euler_angles();
    // Limits of 180 (yaw) or 90 (pitch) are refused when a template is set up; should one slip
    // through, the head holds that axis instead of taking a non-finite angle into the bones.
    const float yawTarget = look_gain(Yaw_Max, 180.0f) * Wrap(rootEuler.y - look.y);
    const float pitchTarget = look_gain(Pitch_Max, 90.0f) * Wrap(rootEuler.x - look.x);
    if (std::isfinite(yawTarget)) headX = AngleStep(headX, yawTarget, t);
    if (std::isfinite(pitchTarget)) headY = AngleStep(headY, pitchTarget, t);
    return;
  }

  // Idle look: occasional glances while the body keeps its heading.
  const float r = Nearest(turn) - Nearest(yaw);
  if (r > -2.0f && r < 2.0f) {
    if (loop == 0 && Nearest(headX * 100.0f) == static_cast<float>(rndX * 100) &&
        Nearest(headY * 100.0f) == static_cast<float>(rndY * 100)) {
      const int yawLimit = whole_degrees(Yaw_Max);
      const int pitchLimit = whole_degrees(Pitch_Max);
      engine::Random& random = world().random();
      rndX = random.range(-yawLimit / 2, yawLimit / 2);
      rndY = random.range(-pitchLimit / 2, pitchLimit / 2);
    }
    headX = AngleLerp(headX, static_cast<float>(rndX), ease);
    headY = AngleLerp(headY, static_cast<float>(rndY), ease);
  } else {
    headX = AngleLerp(headX, spineX, ease);
    headY = AngleLerp(headY, 0.0f, ease);
  }
}

std::string Creature::ValidateLookLimits(bool neckTwistDividesByYawMax) const {
  if (!std::isfinite(look_gain(Yaw_Max, 180.0f))) {
    return fmt::format(
        "{}: Yaw_Max {} gives the head yaw gain Yaw_Max / (180 - Yaw_Max) no finite value; it must "
        "differ from 180",
        node().name(), Yaw_Max);
  }
  if (!std::isfinite(look_gain(Pitch_Max, 90.0f))) {
    return fmt::format(
        "{}: Pitch_Max {} gives the head pitch gain Pitch_Max / (90 - Pitch_Max) no finite value; it "
        "must differ from 90",
        node().name(), Pitch_Max);
  }
  if (neckTwistDividesByYawMax && (Yaw_Max == 0.0f || !std::isfinite(Yaw_Max))) {
    return fmt::format("{}: Yaw_Max {} cannot divide the neck twist of this species; it must be non-zero",
                       node().name(), Yaw_Max);
  }
  return {};
}
