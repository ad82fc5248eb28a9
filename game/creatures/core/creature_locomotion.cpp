// The forces that move an animal's rigid body in its physics steps. They read the ground and water
// state that ground sensing wrote in the last rendered frame.

#include <algorithm>
#include <cmath>

#include "engine/core/name.hpp"
#include "engine/physics/body.hpp"
#include "engine/physics/collider.hpp"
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
// How far a centre of mass may lie below the terrain under it (times the animal's size) before the
// body counts as sunk: a lying body's centre is never below the ground it rests on.
constexpr float kSunkenTrunkMargin = 0.1f;
// A point far enough below any part that the part's nearest point to it is its lowest.
constexpr float kFarBelow = 1000.0f;

// Puts the node `lift` higher and stops its fall.
void LiftBy(engine::Transform& t, engine::Body* b, float lift) {
  const Vec3 to = t.position() + Vec3::up() * lift;
  if (b) {
    b->set_position(to);
    const Vec3 v = b->velocity();
    if (v.y < 0.0f) b->set_velocity({v.x, 0.0f, v.z});
  } else {
    t.set_position(to);
  }
}

// How far the ground under the lowest point of each solid part of the body stands above that point,
// at least `lift`.
float PartsBelowTerrain(const engine::Body& b, const engine::Terrain& terrain, float surface, float lift) {
  for (const engine::Collider* part : b.parts()) {
    const Vec3 low = part->closest_point(part->bounds().center - Vec3::up() * kFarBelow);
    lift = std::max(lift, terrain.sample_height(low) + surface - low.y);
  }
  return lift;
}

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
  // A levitating flyer near the ground senses the ground under it as a standing animal does, but it
  // flies: nothing of it belongs in the ground.
  if (IsOnGround && !IsOnLevitation) {
    LiftSunkenTrunk();
    return;
  }
  const Manager* settings = main.get();
  if (!settings || IsInWater) return;
  const engine::Terrain* terrain = settings->T.get();
  if (!terrain) return;
  const float surface = settings->tpos.y;
  const Vec3 pos = transform().position();
  float lift = terrain->sample_height(pos) + surface - pos.y;
  if (engine::Body* b = body.get(); b && IsOnLevitation) lift = PartsBelowTerrain(*b, *terrain, surface, lift);
  if (lift > 0.0f) LiftBy(transform(), body.get(), lift);
}

void Creature::HoldAboveSeabed() {
  if (!IsInWater || !CanSwim) return;
  const Manager* settings = main.get();
  const engine::Terrain* terrain = settings ? settings->T.get() : nullptr;
  engine::Body* b = body.get();
  if (!terrain || !b) return;
  const float lift = PartsBelowTerrain(*b, *terrain, settings->tpos.y, 0.0f);
  if (lift > 0.0f) LiftBy(transform(), b, lift);
}

void Creature::LiftSunkenTrunk() {
  const Manager* settings = main.get();
  if (!settings || IsInWater) return;
  const engine::Terrain* terrain = settings->T.get();
  engine::Body* b = body.get();
  if (!terrain || !b) return;
  const Vec3 com = b->world_centre_of_mass();
  const float below = terrain->sample_height(com) + settings->tpos.y - com.y;
  if (below <= kSunkenTrunkMargin * size) return;
  const Vec3 pos = transform().position();
  const float rootBelow = terrain->sample_height(pos) + settings->tpos.y - pos.y;
  LiftBy(transform(), b, std::max(below, rootBelow));
}
