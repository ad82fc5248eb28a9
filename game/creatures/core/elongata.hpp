#pragma once
// A stationary hazard animal placed by content: it wakes when the player's animal comes near,
// strikes at it on a cool-down, turns to face it, takes the player's blows and dies (telling the
// quest system, when it carries a message component). Animals it touches while striking are hurt by
// their own contact handling, which asks IsAttacking.

#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/handle.hpp"
#include "engine/kits/pool.hpp"
#include "engine/physics/collider.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"

class GetFollowBlood;

class Elongata : public engine::Component {
  ZEVO_COMPONENT(Elongata, engine::Component)
  static void describe(engine::TypeBuilder<Elongata>& t);

  static constexpr int kHitPause = 50;    // frames between two blows that hurt it
  static constexpr double kRemoveDelay = 6.0;

  engine::Handle<engine::Node> ChildItem;
  engine::Handle<engine::Animator> AniSet;
  engine::Handle<engine::AudioSource> AudioSet;
  std::vector<engine::AssetRef<engine::AudioClip>> AttackClip;  // 0..2 used
  std::vector<engine::AssetRef<engine::AudioClip>> PainClip;    // 0..1 used
  engine::Handle<engine::Node> Target;
  engine::Handle<GetFollowBlood> FollowBlood;
  engine::Handle<engine::CapsuleCollider> ColliderSet;
  engine::Handle<engine::Pool> EffectPool;
  bool CanAttack = false;
  bool IsActive = true;
  bool IsDeath = false;
  float AttackCD = 6.0f;
  float CurrentCD = 0.0f;
  float AttackRange = 10.0f;
  float Health = 100.0f;
  int lastHit = 0;

  // The animator's current state on layer 0 is tagged "Attack".
  bool IsAttacking() const;

  void on_start() override;
  void on_frame() override;
  void on_trigger_enter(engine::Collider& other) override;
  void on_trigger_exit(engine::Collider& other) override;
  void on_contact_stay(const engine::Contact& contact) override;

  // 0: killed by damage; 1: touched by a player animal that never attacks.
  void Die(int kind);

 private:
  // The root of the other side, when it is the player's (on the player's layer).
  static engine::Node* PlayerRoot(engine::Node& touched);
  void PlayClip(const std::vector<engine::AssetRef<engine::AudioClip>>& clips, int index, float volume);
  void SetTrigger(engine::Name trigger);
  void ShowHealth();
  void SpawnBlood(engine::Vec3 at);
};
