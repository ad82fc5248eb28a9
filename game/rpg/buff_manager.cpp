/*
 * Keeps timed multipliers on the player and a temporary slow on animals. ApplyBuff stores an end
 * time on the game clock, and the repeating UpdateBuffsState ends what is due. A speed buff is
 * written into the player and written back at its end, while attack and defence buffs are
 * multiplied in whenever their getters are read. The frost bomb changes animals directly and
 * remembers their earlier pace until ClearFrostBombEffect restores it.
 */
#include "game/rpg/buff_manager.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/foundation/text_format.hpp"
#include "game/rpg/player.hpp"

namespace {

constexpr float kSpeedWithoutPlayer = 20.0f;

float Now(const engine::World& w) { return static_cast<float>(w.time().time); }

}  // namespace

void BuffManager::describe(engine::TypeBuilder<BuffManager>& t) {
  // on_create schedules this method by its string name, so the two spellings must agree.
  t.method("UpdateBuffsState", &BuffManager::UpdateBuffsState);
  t.method("ClearFrostBombEffect", &BuffManager::ClearFrostBombEffect);
}

BuffManager* BuffManager::Instance() {
  if (BuffManager* m = instance.get()) return m;
  engine::World* w = engine::World::current();
  if (!w) return nullptr;
  engine::Node* n = w->create_node("BuffManager");
  n->add_component<BuffManager>();
  // The handle is filled by on_create, not here, so the result depends on that step having run.
  return instance.get();
}

void BuffManager::on_create() {
  // A second manager destroys itself before it takes the handle or starts a timer.
  if (instance && instance.get() != this) {
    world().destroy(&node());
    return;
  }
  instance = this;
  world().keep_across_loads(&node());
  // Expiry is noticed only on these ticks, so a buff can outlast its end time by about half a
  // second.
  call_every("UpdateBuffsState", 1.0, 0.5);
}

void BuffManager::on_destroy() {
  // A rejected duplicate also passes through here and must not clear the surviving manager's
  // handle.
  if (instance.get() == this) instance.reset();
}

// ---------------------------------------------------------------- timed buffs

void BuffManager::ApplyBuff(BuffType type, float value, float duration, const std::string& buffName) {
  // Ending the old buff first makes the reads below see unbuffed values. A MoveSpeed of 10 under a
  // 1.5 buff is 15; removal puts back 10, and a new 2.0 buff gives 20, not 30.
  if (IsActive(type)) RemoveBuff(type);
  if (originalValues.count(type) == 0) {
    float original = 1.0f;
    switch (type) {
      case BuffType::Attack: original = GetAttackMultiplier(); break;
      case BuffType::Defense: original = GetDefenseMultiplier(); break;
      case BuffType::Speed: {
        const Player* p = Player::Instance.get();
        original = p ? p->MoveSpeed : kSpeedWithoutPlayer;
        break;
      }
      case BuffType::SpawnRate: original = 1.0f; break;
    }
    originalValues[type] = original;
  }
  // The new end time counts from now; time left on a replaced buff is not added.
  activeBuffs[type] = ActiveBuff{buffName, Now(world()) + duration, value, type};
  ApplyBuffEffect(type, value);
}

void BuffManager::ApplyBuffEffect(BuffType type, float value) {
  if (type == BuffType::SpawnRate) {
    if (SpawnManager::Instance) {
      // The multiplier is logged as a gain, so 1.5 reads as 50%.
      engine::log_info("Rare creature spawn rate increased by {}%", float_text((value - 1.0f) * 100.0f));
    }
  } else if (type == BuffType::Speed) {
    if (Player* p = Player::Instance.get()) p->MoveSpeed = originalValues[type] * value;
  }
}

void BuffManager::RemoveBuff(BuffType type) {
  auto active = activeBuffs.find(type);
  if (active == activeBuffs.end()) return;
  auto original = originalValues.find(type);
  if (original != originalValues.end()) {
    // A speed buff drunk in another scene still ends by writing the remembered speed into
    // whatever player exists now.
    if (type == BuffType::Speed) {
      if (Player* p = Player::Instance.get()) p->MoveSpeed = original->second;
    }
    originalValues.erase(original);
  }
  // Attack and defence need no write-back, because their getters stop multiplying once this entry
  // is gone.
  activeBuffs.erase(active);
}

float BuffManager::GetAttackMultiplier() const {
  const Player* p = Player::Instance.get();
  float attack = p ? p->GetBaseAttack() : 1.0f;
  if (auto it = activeBuffs.find(BuffType::Attack); it != activeBuffs.end()) attack *= it->second.value;
  return attack;
}

float BuffManager::GetDefenseMultiplier() const {
  const Player* p = Player::Instance.get();
  float defense = p ? static_cast<float>(p->DefenseBonus) : 0.0f;
  if (auto it = activeBuffs.find(BuffType::Defense); it != activeBuffs.end()) defense *= it->second.value;
  return defense;
}

void BuffManager::UpdateBuffsState() {
  const float now = Now(world());
  // RemoveBuff erases from the map being walked, so due kinds are collected first. Four slots
  // suffice, as the map holds at most one entry per BuffType.
  BuffType due[4];
  int count = 0;
  for (const auto& [type, buff] : activeBuffs) {
    if (buff.endTime <= now && count < 4) due[count++] = type;
  }
  for (int i = 0; i < count; ++i) RemoveBuff(due[i]);
  if (frostBombEndTime > 0.0f && now >= frostBombEndTime) ClearFrostBombEffect();
}

// ---------------------------------------------------------------- frost bomb

void BuffManager::UseFrostBomb(engine::Vec3 position, float damage, float radius, float slowDuration,
                               float slowAmount) {
  // Restoring first keeps a slowed pace from being remembered as the original: after a 0.4 slow, a
  // speed of 10 is 6, and a second bomb would otherwise record 6.
  ClearFrostBombEffect();
  engine::PhysicsWorld::of(world()).overlap_sphere(position, radius, found_);
  hit_.clear();
  for (engine::Collider* col : found_) {
    Creature* c = col->node().get_component_in_parent<Creature>();
    if (!c || c->IsPlayer || c->IsFollower) continue;
    // One animal can own several of the colliders found, yet takes the damage once.
    if (std::find(hit_.begin(), hit_.end(), c) != hit_.end()) continue;
    hit_.push_back(c);
    c->Health -= damage;
    if (c->speed > 0.0f) {
      frostBombTargets.emplace_back(&c->node(), FrostBombData{c->speed, c->AnimSpeed});
      // slowAmount is the fraction taken away, so 0.3 leaves 70% of the speed.
      c->speed *= 1.0f - slowAmount;
      if (c->AnimSpeed > 0.0f) c->AnimSpeed *= 1.0f - slowAmount;
    }
  }
  frostBombEndTime = Now(world()) + slowDuration;
}

void BuffManager::ClearFrostBombEffect() {
  for (const auto& [node, data] : frostBombTargets) {
    engine::Node* n = node.get();
    Creature* c = n ? n->get_component<Creature>() : nullptr;
    if (!c) continue;
    c->speed = data.originalSpeed;
    c->AnimSpeed = data.originalAnimSpeed;
  }
  frostBombTargets.clear();
  // Zero also tells UpdateBuffsState that no slow is pending.
  frostBombEndTime = 0.0f;
}
