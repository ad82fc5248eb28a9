// Contact damage: fights picked by touch, hits by zone, knock-back, blood, damage numbers, the close
// encounter reward, skill hits and damage boosts.

#include <cmath>
#include <unordered_map>

#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/template.hpp"
#include "engine/physics/collider.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/creature_rewards.hpp"
#include "game/creatures/core/elongata.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/rpg/player.hpp"
#include "game/rpg/skill_effects.hpp"
#include "game/rpg/skills.hpp"

namespace {

constexpr float kFightSteps = 500.0f;
constexpr float kHitPause = 50.0f;     // steps before the next hit may land
constexpr float kCorpsePause = 25.0f;  // after a corpse was pushed
constexpr float kHazardPause = 50.0f;  // after the stationary hazard struck
constexpr float kHazardStrike = 10.0f;
constexpr float kMinDamage = 5.0f;
constexpr float kMaxDamage = 100.0f;
constexpr float kMaxSkillDamage = 100.0f;
constexpr double kBloodTime = 3.0;

enum class Zone { Bite, Head, Root, Other };

// By the name of the attacker's collider that touched.
Zone ZoneOf(const engine::Node& collider) {
  const std::string& name = collider.name();
  if (name.starts_with("jaw")) return Zone::Bite;
  if (name == "head") return Zone::Head;
  if (name == "root") return Zone::Root;
  return Zone::Other;
}

// Whether a hierarchy root is an animal's (tagged "Creature"), decided once per root: animals touch
// the ground and each other every physics step.
bool IsAnimalRoot(engine::Node& root) {
  static std::unordered_map<engine::Handle<engine::Node>, bool> known;
  const engine::Handle<engine::Node> key(&root);
  if (auto it = known.find(key); it != known.end()) return it->second;
  if (known.size() > 1024) std::erase_if(known, [](const auto& entry) { return !entry.first; });
  const bool animal = root.compare_tag("Creature");
  known.emplace(key, animal);
  return animal;
}

// Pairs that never hurt each other: the player's side among itself.
bool Friendly(const Creature& self, const Creature& other) {
  if (other.IsFollower && (self.IsPlayer || self.IsFollower)) return true;
  return other.IsPlayer && self.IsFollower;
}

bool InHomeBase(const Creature& self) {
  const Manager* settings = self.main.get();
  return settings && settings->environmentState == Manager::EnvironmentState::HomeScene;
}

// The player's bonuses; without a player record they add nothing.
struct PlayerBonus {
  float damage = 0.0f;
  float defence = 0.0f;
  float attack = 0.0f;
};

PlayerBonus CurrentPlayerBonus() {
  PlayerBonus bonus;
  if (const Player* player = Player::Instance.get()) {
    bonus.damage = static_cast<float>(player->DamageBouns);
    bonus.defence = static_cast<float>(player->DefenseBonus);
    bonus.attack = player->PlayerAttack();
  } else {
    engine::log_warning_once("Creature:damage-no-player", "Creature: no player; contact damage adds no player bonus");
  }
  return bonus;
}

// The damage `other` deals to `self`, clamped to 5..100; records on `self` whether the player's side
// struck. The follower row belongs to the contact form only.
float ContactDamage(Creature& self, const Creature& other, bool followerRow) {
  float d = 0.0f;
  if (self.IsPlayer) {
    d = other.DamageMultiplier / (self.ArmorMultiplier + CurrentPlayerBonus().defence);
  } else if (other.IsPlayer) {
    const PlayerBonus bonus = CurrentPlayerBonus();
    d = (other.DamageMultiplier + bonus.damage) / self.ArmorMultiplier + bonus.attack;
    self.IsPlayerAttack = true;
  } else if (followerRow && other.IsFollower) {
    d = other.DamageMultiplier / self.ArmorMultiplier + CurrentPlayerBonus().attack;
    self.IsPlayerAttack = true;
  } else {
    d = other.DamageMultiplier / self.ArmorMultiplier;
    self.IsPlayerAttack = false;
  }
  // A zero or broken armour must not turn into an endless or undefined hit.
  if (std::isnan(d)) d = kMinDamage;
  return engine::clamp(d, kMinDamage, kMaxDamage);
}

// The player's attack starts a fight with what it touches: a contest within the species, else a
// battle, or flight for an animal that cannot fight back.
void StartFight(Creature& self, Creature& other) {
  if (self.UseAI || !self.OnAttack) return;
  self.objTGT = &other.node();
  other.objTGT = &self.node();
  self.behaviorCount = kFightSteps;
  other.behaviorCount = kFightSteps;
  if (self.specie == other.specie) {
    self.behavior = Behavior::Contest;
    other.behavior = Behavior::Contest;
  } else {
    self.behavior = Behavior::Battle;
    other.behavior = other.CanAttack ? Behavior::Battle : Behavior::ToFlee;
  }
}

// Pain on the voice, the zone's impact on the second source.
void PlayHitSounds(engine::World& world, const std::vector<engine::Handle<engine::AudioSource>>& source, Zone zone,
                   const Creature::HitClip& pain, const Creature::HitClip& jaw, const Creature::HitClip& head,
                   const Creature::HitClip& tail) {
  engine::Random& random = world.random();
  if (!source.empty()) {
    if (engine::AudioSource* voice = source[0].get()) {
      voice->set_pitch(random.range(1.0f, 1.5f));
      voice->play_one_shot(pain, 1.0f);
    }
  }
  if (source.size() > 1) {
    if (engine::AudioSource* impact = source[1].get()) {
      const Creature::HitClip& clip = zone == Zone::Bite ? jaw : (zone == Zone::Head ? head : tail);
      impact->play_one_shot(clip, random.range(0.1f, 0.4f));
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- the health loss of one hit

namespace {

void ApplyHit(Creature& self, Zone zone, float damage) {
  const float loss = zone == Zone::Bite || !self.Herbivorous ? damage : damage / 3.0f;
  self.Health = engine::clamp(self.Health - loss, 0.0f, self.MaxHealth);
  if (!self.IsActive || !self.IsPlayerAttack) return;
  if (SpawnManager* spawner = SpawnManager::Instance.get()) {
    spawner->SpawnBloodDecreased(self.transform().position(), self.withersSize, loss);
  }
}

// While the player holds the skill buff "Shield" an attacking animal's hit does no damage: the hit
// pause starts and the bubble shows where the hit landed.
bool ShieldBlocks(Creature& self, const engine::Contact& col) {
  const Skills* skills = self.skills.get();
  if (!skills || skills->GetBuffIndexByName("Shield") == -1) return false;
  self.lastHit = 64.0f;
  if (BuffSkillEffect* bubble = self.node().get_component_in_children<BuffSkillEffect>()) {
    bubble->OnCollision(col.point, col.normal);
  } else {
    engine::log_warning_once("Creature.shield-no-bubble", "Creature: the shield blocks a hit but shows no bubble");
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- contact form

void Creature::ManageCollision(const engine::Contact& col, float /*pitch_max*/, float /*crouch_max*/,
                               const std::vector<engine::Handle<engine::AudioSource>>& source, const HitClip& pain,
                               const HitClip& Hit_jaw, const HitClip& Hit_head, const HitClip& Hit_tail) {
  engine::Collider* otherCollider = col.other_collider;
  if (!otherCollider) return;
  engine::Node* touched = col.other_body ? &col.other_body->node() : &otherCollider->node();
  engine::Node& root = touched->transform().root().node();

  if (!IsAnimalRoot(root)) {
    // The stationary hazard hurts what it touches while it strikes.
    if (const Elongata* hazard = touched->get_component_in_parent<Elongata>()) {
      if (!IsDead && lastHit == 0.0f && hazard->IsAttacking()) {
        lastHit = kHazardPause;
        SpawnBlood(col.point);
        Health -= kHazardStrike;
        SetBlood();
      }
      return;
    }
    if (objTGT != touched) {
      objCOL = touched;
      posCOL = col.point;
    }
    return;
  }

  Creature* other = GetCachedCreature(touched);
  if (!other || other == this) return;
  if (Friendly(*this, *other) || InHomeBase(*this)) return;
  objCOL = &other->node();
  StartFight(*this, *other);

  // A corpse that a feeding or resting animal leans on bleeds and is shoved aside.
  if (IsDead && lastHit == 0.0f && other->IsConstrained) {
    SpawnBlood(col.point);
    if (engine::Body* b = body.get()) b->add_force(-other->transform().forward(), engine::PushMode::Acceleration);
    lastHit = kCorpsePause;
    return;
  }

  if (lastHit == 0.0f && other->OnAttack) {
    if (IsPlayer && ShieldBlocks(*this, col)) return;
    if (other->IsPlayer && !IsPlayer) AddPlayerToTarget();
    const float damage = ContactDamage(*this, *other, true);
    const Zone zone = ZoneOf(otherCollider->node());
    if (zone != Zone::Root) {
      SpawnBlood(col.point);
      if (!IsInWater) {
        if (engine::Body* b = body.get()) {
          const engine::Body* otherBody = other->body.get();
          const float push = (otherBody ? otherBody->mass() : 0.0f) * 0.25f;
          const engine::Vec3 along = zone == Zone::Bite ? -col.normal : col.normal;
          b->add_force(along * push, engine::PushMode::Acceleration);
        }
      }
      lastHit = kHitPause;
      if (IsDead) return;
      PlayHitSounds(world(), source, zone, pain, Hit_jaw, Hit_head, Hit_tail);
      ApplyHit(*this, zone, damage);
    }
  }

  if (objTGT != objCOL) {
    if (const engine::Node* head = other->Head.get()) lookTGT = head->transform().position();
    objCOL = touched;
    posCOL = col.point;
  }
}

// ---------------------------------------------------------------- trigger form

void Creature::ManageCollision(engine::Collider& col, float /*pitch_max*/, float /*crouch_max*/,
                               const std::vector<engine::Handle<engine::AudioSource>>& source, const HitClip& pain,
                               const HitClip& Hit_jaw, const HitClip& Hit_head, const HitClip& Hit_tail) {
  Creature* other = GetCachedCreature(&col.transform().root().node());
  if (!other || other == this) return;
  if (Friendly(*this, *other)) return;
  objCOL = &other->node();
  StartFight(*this, *other);
  if (IsPlayer || IsDead || InHomeBase(*this)) return;

  // A player animal that cannot fight collects each animal it brushes against once.
  if (!IsClosed && other->IsPlayer && !other->CanAttack) {
    IsClosed = true;
    PayCreatureReward(*this, CreatureReward::CloseEncounter);
  }

  if (lastHit != 0.0f || !other->OnAttack) return;
  if (other->IsPlayer) AddPlayerToTarget();
  const float damage = ContactDamage(*this, *other, false);
  const Zone zone = ZoneOf(col.node());
  if (zone == Zone::Root) return;

  engine::Vec3 dir;
  if (zone == Zone::Other) {
    const engine::Node* first = node().child(0);
    const engine::Vec3 from = first ? first->transform().position() : transform().position();
    dir = engine::normalize(from - col.transform().position());
  } else {
    dir = engine::normalize(col.transform().up());
  }
  SpawnBlood(GetHitPoint(col.transform().position(), dir));
  if (!IsInWater) {
    if (engine::Body* b = body.get()) {
      b->add_force(dir * (other->boxscale.z * (zone == Zone::Bite ? 2.0f : 4.0f)), engine::PushMode::Impulse);
    }
  }
  lastHit = kHitPause;
  if (IsDead) return;
  PlayHitSounds(world(), source, zone, pain, Hit_jaw, Hit_head, Hit_tail);
  ApplyHit(*this, zone, damage);
}

// ---------------------------------------------------------------- targets, blood and hit points

void Creature::AddPlayerToTarget() {
  if (!TargetEditor.empty()) return;
  engine::Node* player = Player::player.get();
  if (!player) {
    engine::log_warning_once("Creature:target-no-player", "Creature: no player to set as an enemy");
    return;
  }
  _TargetEditor entry;
  entry._TargetObject = player;
  entry._TargetType = TargetType::Enemy;
  entry.MaxRange = AttackRange;
  TargetEditor.push_back(entry);
}

void Creature::SpawnBlood(engine::Vec3 position) {
  engine::Pool* pool = EffectPool.get();
  const Manager* settings = main.get();
  if (!pool || !settings || !settings->blood) return;
  const engine::AssetRef<engine::Template>& blood = settings->blood;
  const std::string_view name = blood.path.empty() ? std::string_view("Blood") : engine::Assets::name_of(blood.path);
  engine::SubPool* sub = pool->sub_pool(name);
  if (!sub) {
    engine::SubPoolSettings s;
    s.name = std::string(name);
    std::shared_ptr<const engine::Template> asset = blood.asset;
    sub = pool->create_sub_pool(std::move(s), [asset](engine::Vec3 p, engine::Quat r, engine::Node* parent) {
      return engine::instantiate(*asset, p, r, parent);
    });
    if (!sub) return;
  }
  engine::Node* effect = pool->spawn(*sub, position, engine::Quat::euler(-90.0f, 0.0f, 0.0f));
  if (!effect) return;
  SetParVec = engine::Vec3::one() * (boxscale.z / 5.0f);
  effect->transform().set_local_scale(SetParVec);
  pool->despawn(effect, kBloodTime);
}

engine::Vec3 Creature::GetHitPoint(engine::Vec3 startPos, engine::Vec3 dire) {
  SetVec = transform().position();
  engine::RayHit hit;
  if (engine::PhysicsWorld::of(world()).raycast(startPos, dire, hit, 100.0f,
                                                engine::QueryFilter(engine::layer_bit(engine::kLayerDefault))) &&
      hit.root() == &transform().root().node()) {
    return hit.point;
  }
  return SetVec + engine::Vec3{0.0f, withersSize, 0.0f};
}

// ---------------------------------------------------------------- skills and boosts

void Creature::OnParticleHit(int skillDamage) {
  const float d = skillDamage < 1 ? 0.1f : engine::min(static_cast<float>(skillDamage), kMaxSkillDamage);
  // Death is health at 0: a skill never leaves it below.
  Health = engine::max(0.0f, Health - d);
  // Skills are the player's (they spare the player and the family): an animal a skill fells is the
  // player's kill, paid and counted like a bitten one, even when another animal struck it last.
  IsPlayerAttack = true;
  if (SpawnManager* spawner = SpawnManager::Instance.get()) {
    spawner->SpawnBloodDecreased(transform().position(), withersSize, d);
  } else {
    engine::log_warning_once("Creature:skill-no-spawner", "Creature: no spawner; skill hits show no damage number");
  }
}

void Creature::BoostDamage(float factor) {
  // A zero or broken factor could never be undone by RestoreDamage.
  if (!(factor > 0.0f) || !std::isfinite(factor)) {
    engine::log_warning("Creature '{}': BoostDamage ignores the factor {}", node().name(), factor);
    return;
  }
  DamageMultiplier *= factor;
  DamageBoostFactor *= factor;
}

void Creature::RestoreDamage() {
  if (DamageBoostFactor == 1.0f) return;
  DamageMultiplier /= DamageBoostFactor;
  DamageBoostFactor = 1.0f;
}
