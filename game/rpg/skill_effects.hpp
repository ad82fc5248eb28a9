#pragma once
// What a skill spawns: the damage carrier, the projectile's particle hits, the delayed blast, the
// frost field, the buff bubble around the player, the teleport and the shield marker. Damage reaches
// an animal only through Creature::OnParticleHit, freezing only through Creature::Frozen.

#include <string>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/data/template.hpp"
#include "engine/kits/effects.hpp"
#include "engine/kits/particles.hpp"
#include "engine/physics/collider.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"

class Creature;

class SkillDamage : public engine::Component {
  ZEVO_COMPONENT(SkillDamage, engine::Component)
  static void describe(engine::TypeBuilder<SkillDamage>& t);

  int damage = 1;
  float range = 1.0f;  // a blast's radius
};

// On a projectile's particle system: every frame its particles touch an animal, that animal takes
// one hit, and each contact may leave an effect.
class ParticleCollisionInstance : public engine::Component {
  ZEVO_COMPONENT(ParticleCollisionInstance, engine::Component)
  static void describe(engine::TypeBuilder<ParticleCollisionInstance>& t);

  engine::Handle<SkillDamage> Damage;
  std::vector<engine::AssetRef<engine::Template>> EffectsOnCollision;
  float DestroyTimeDelay = 5.0f;
  bool UseWorldSpacePosition = false;
  float Offset = 0.0f;
  engine::Vec3 rotationOffset;
  bool useOnlyRotationOffset = true;
  bool UseFirePointRotation = false;
  bool DestoyMainEffect = true;
  engine::Handle<engine::ParticleEmitter> part;

  void on_start() override;
  void on_particle_hit(const engine::ParticleHit& hit) override;

 private:
  std::vector<engine::ParticleContact> collisionEvents;
};

// Strikes every animal within its damage's range once, DelayTime seconds after it starts.
class EnergyExplo : public engine::Component {
  ZEVO_COMPONENT(EnergyExplo, engine::Component)
  static void describe(engine::TypeBuilder<EnergyExplo>& t);

  engine::Handle<SkillDamage> Damage;
  float DelayTime = 0.0f;
  std::vector<engine::Handle<Creature>> HitCreatures;

  void on_start() override;
  void AttackEnemy();

 private:
  std::vector<engine::Collider*> found_;
};

// The frost field: freezes the animals within its settings' radius and layers, lays the frost
// material over each, and goes after destroyAfter seconds; the animals thaw when their frost
// material comes off.
class Frozen : public engine::Component {
  ZEVO_COMPONENT(Frozen, engine::Component)
  static void describe(engine::TypeBuilder<Frozen>& t);

  engine::AssetRef<engine::Template> Effect;  // carries a MaterialOnHit
  engine::Handle<engine::EffectSettings> effectSetting;
  float destroyAfter = 10.0f;
  engine::Handle<engine::Node> caster;

  void on_start() override;
  void FrozenEnemy();
  void DestroySelf();

 private:
  std::vector<engine::Collider*> found_;
};

// The bubble of a buff around the player: its collider ignores the caster's, it sizes itself to the
// player and shows a hit effect where a blocked hit lands.
class BuffSkillEffect : public engine::Component {
  ZEVO_COMPONENT(BuffSkillEffect, engine::Component)
  static void describe(engine::TypeBuilder<BuffSkillEffect>& t);

  engine::Handle<engine::Collider> collider;
  std::vector<engine::AssetRef<engine::Template>> EffectOnCollision;
  float CollisionOffset = 0.0f;
  bool CollisionEffectInWorldSpace = true;
  float CollisionEffectDestroyTimeDelay = 5.0f;
  engine::Handle<engine::Node> caster;
  engine::Handle<engine::Node> target;
  engine::Vec3 direction;  // nothing reads it
  std::string buffName;
  float destroyAfter = 10.0f;
  float scaleStart = 1.0f;
  float scaleValue = 1.0f;

  void on_start() override;
  // Schedules the removal destroyAfter seconds from now, replacing a pending one.
  void RefreshBuff();
  void DestroySelf();
  void OnCollision(engine::Vec3 point, engine::Vec3 normal);
};

// Moves the caster to targetPostion 3 s after it starts (the sound at 2.5 s), then goes.
class Teleport : public engine::Component {
  ZEVO_COMPONENT(Teleport, engine::Component)
  static void describe(engine::TypeBuilder<Teleport>& t);

  engine::Vec3 targetPostion;
  engine::Handle<engine::Node> effectObj;
  engine::AssetRef<engine::AudioClip> TelportClip;
  engine::Handle<engine::Node> caster;

  void TeleportStart();
  void PlaySound();
  void TeleportDur();
};

// Marks a shield object; it does nothing.
class Shield : public engine::Component {
  ZEVO_COMPONENT(Shield, engine::Component)
};
