// The forces that move an animal's rigid body in its physics steps. They read the ground and water
// state that ground sensing wrote in the last rendered frame.

#include <cmath>

#include "engine/core/name.hpp"
#include "engine/terrain/terrain.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/rpg/player.hpp"

namespace {

using engine::Vec3;

constexpr float kAttackTurnFactor = 2.0f;
constexpr float kAttackForceFactor = 1.5f;
constexpr float kFollowerForceFactor = 1.5f;
// Without ground or water to push against, a land animal only steers a little.
constexpr float kUndampedPushFactor = 0.125f;
constexpr float kRisingGravity = -20.0f;
constexpr float kFallingGravity = -50.0f;
constexpr float kSlopeSlideForce = 64.0f;

}  // namespace

void Creature::Move(Vec3 dir, float force, bool jump) {
  engine::Body* b = body.get();
  if (!b) return;

  // 1. A follower keeps pace with the player's animal, whatever their sizes.
  const Manager* settings = main.get();
  if (IsFollower && settings && settings->environmentState == Manager::EnvironmentState::GameScene) {
    const Player* player = Player::Instance.get();
    const Creature* leader = player ? player->PlayerCreature.get() : nullptr;
    if (leader && size > 0.0f) force = force * (leader->size / size) * kFollowerForceFactor;
  }
  TurnAndPush(dir, force, jump);
}

void Creature::TurnAndPush(Vec3 dir, float force, bool jump) {
  engine::Body* b = body.get();
  if (!b) return;

  // 2. Turn toward the orientation that fits the ground; faster while attacking.
  static const engine::Name kAttack("Attack");
  const engine::Animator* a = anm.get();
  float turnFactor = Ang_T;
  if (CanAttack && a && a->controller() && a->get_bool(kAttack)) {
    turnFactor = kAttackTurnFactor * Ang_T;
    force *= kAttackForceFactor;
  }
  engine::Transform& t = b->transform();
  t.set_rotation(engine::nlerp(t.rotation(), normAng, turnFactor));

  // 3. Turning only.
  if (dir.sqr_length() < engine::kZeroSqrLength) return;

  // 4. The push scales with the medium's damping where the body has something to push against (or
  // flies, or jumps).
  const bool damped = CanSwim || IsOnGround || (!IsInWater && !IsOnWater && (CanFly || OnJump));
  const float factor = damped ? force * b->linear_damping() / 4.0f : force * kUndampedPushFactor;

  // 5.
  b->add_force(dir * factor * speed, jump ? engine::PushMode::VelocityStep : engine::PushMode::Acceleration);
}

void Creature::ApplyGravity(float multiplier) {
  engine::Body* b = body.get();
  if (!b) return;
  // Falls 2.5 times harder than it rises: jumps are floaty, landings quick.
  const float g = b->velocity().y > 0.0f ? kRisingGravity : kFallingGravity;
  b->add_force(Vec3::up() * size * b->linear_damping() * g * multiplier, engine::PushMode::Acceleration);
}

void Creature::ApplyYPos() {
  engine::Body* b = body.get();
  if (!b) return;
  const Manager* settings = main.get();
  const float maxSlope = settings ? settings->MaxSlope : 0.7f;
  if (IsOnGround && (std::fabs(normal.x) > maxSlope || std::fabs(normal.z) > maxSlope)) {
    // Downhill along the slope and pressed onto it; the AI gives up what it was doing there.
    ForceVector = Vec3{normal.x, -normal.y, normal.z};
    b->add_force(ForceVector * kSlopeSlideForce, engine::PushMode::Acceleration);
    behaviorCount = 0.0f;
  }
  const float dy = engine::clamp(posY - b->position().y, -size, size);
  b->add_force(Vec3{0.0f, dy, 0.0f}, engine::PushMode::VelocityStep);
}

void Creature::PreventTerrainTunneling() {
  const Manager* settings = main.get();
  if (!settings || IsOnGround || IsInWater) return;
  const engine::Terrain* terrain = settings->T.get();
  if (!terrain) return;
  engine::Body* b = body.get();
  const Vec3 pos = transform().position();
  const float h = terrain->sample_height(pos) + settings->tpos.y;
  if (pos.y >= h) return;
  const Vec3 surface{pos.x, h, pos.z};
  if (b) {
    b->set_position(surface);
    const Vec3 v = b->velocity();
    if (v.y < 0.0f) b->set_velocity({v.x, 0.0f, v.z});
  } else {
    transform().set_position(surface);
  }
}
