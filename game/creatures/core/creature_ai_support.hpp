#pragma once
// Helpers shared by the AI's core, searches and animation drivers (not part of Creature's interface).

#include <cmath>

#include "engine/animation/animator.hpp"
#include "engine/core/math.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/rpg/player.hpp"

namespace creature_ai {

// The goal test: a target position this close to the origin means "no goal".
inline bool IsZero(engine::Vec3 v) { return engine::dot(v, v) < engine::kZeroSqrLength; }

// Body yaw minus target yaw (both as the engine reports them), folded into (-180, 180].
inline float SignedYaw(float bodyYaw, float targetYaw) {
  float a = bodyYaw - targetYaw;
  a = a - std::floor(a / 360.0f) * 360.0f;
  a = engine::clamp(a, 0.0f, 360.0f);
  if (a > 180.0f) a -= 360.0f;
  return a;
}

// Yaw in [0, 360).
inline float Yaw(const engine::Quat& q) { return q.euler_angles().y; }

// Where a goal on an animal lies: its body's world centre of mass (its origin without a body).
inline engine::Vec3 Centre(const Creature& c) {
  if (const engine::Body* b = c.body.get()) return b->world_centre_of_mass();
  return c.transform().position();
}

inline bool IsDeadAnimal(const Creature& c) { return c.Health <= 0.0f; }

inline engine::Vec3 Up() { return engine::Vec3::up(); }

// The direction of a heading rotation with pitch and yaw in degrees (roll 0).
inline engine::Vec3 Heading(float pitchDeg, float yawDeg) {
  return engine::Quat::euler(pitchDeg, yawDeg, 0.0f) * engine::Vec3::forward();
}

// The withers size of the player's animal (0 without a player).
inline float PlayerWithers() {
  const Player* p = Player::Instance.get();
  const Creature* pc = p ? p->PlayerCreature.get() : nullptr;
  return pc ? pc->withersSize : 0.0f;
}

}  // namespace creature_ai

// The AI's animator access: parameters resolved once per animator and controller, so a step sets
// them by index; a parameter the controller lacks is skipped without a lookup.
struct Creature::AiAnimator {
  explicit AiAnimator(Creature& c) : owner(c), anm(c.anm.get()) {
    if (!anm) return;
    AiAnimatorCache& cache = c.aiAnimator_;
    if (cache.animator != anm || cache.controller != anm->controller()) {
      static const engine::Name kMove("Move"), kIdle("Idle"), kTurn("Turn"), kPitch("Pitch"), kAttack("Attack"),
          kOnGround("OnGround");
      cache.animator = anm;
      cache.controller = anm->controller();
      cache.move = anm->parameter(kMove);
      cache.idle = anm->parameter(kIdle);
      cache.turn = anm->parameter(kTurn);
      cache.pitch = anm->parameter(kPitch);
      cache.attack = anm->parameter(kAttack);
      cache.onGround = anm->parameter(kOnGround);
      cache.sitIdle = engine::Name(c.specie + "|SitIdle");
    }
  }

  void Move(int v) { SetInt(owner.aiAnimator_.move, v); }
  void Idle(int v) { SetInt(owner.aiAnimator_.idle, v); }
  void Turn(float v) {
    if (anm && owner.aiAnimator_.turn.valid()) anm->set_float(owner.aiAnimator_.turn, v);
  }
  void Pitch(float v) {
    if (anm && owner.aiAnimator_.pitch.valid()) anm->set_float(owner.aiAnimator_.pitch, v);
  }
  void Attack(bool v) { SetBool(owner.aiAnimator_.attack, v); }
  void OnGround(bool v) { SetBool(owner.aiAnimator_.onGround, v); }
  int GetMove() const { return GetInt(owner.aiAnimator_.move); }
  int GetIdle() const { return GetInt(owner.aiAnimator_.idle); }
  bool IsSitIdle() const { return owner.OnAnm.is_name(owner.aiAnimator_.sitIdle); }

  Creature& owner;
  engine::Animator* anm;

 private:
  void SetInt(const engine::AnimatorParam& p, int v) {
    if (anm && p.valid()) anm->set_int(p, v);
  }
  void SetBool(const engine::AnimatorParam& p, bool v) {
    if (anm && p.valid()) anm->set_bool(p, v);
  }
  int GetInt(const engine::AnimatorParam& p) const { return anm && p.valid() ? anm->get_int(p) : 0; }
};
