#pragma once
// The timed potion buffs (attack, defence, speed, spawn rate) and the frost bomb. One manager for the
// whole app run, on its own object kept across scene loads, made on first use.

#include <map>
#include <string>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/scene/component.hpp"

namespace engine {
class Collider;
class Node;
}  // namespace engine
class Creature;

class BuffManager : public engine::Component {
  ZEVO_COMPONENT(BuffManager, engine::Component)
  static void describe(engine::TypeBuilder<BuffManager>& t);

  enum class BuffType { Attack = 0, Defense = 1, Speed = 2, SpawnRate = 3 };

  struct ActiveBuff {
    std::string name;
    float endTime = 0.0f;  // game-clock time
    float value = 1.0f;    // multiplier
    BuffType type = BuffType::Attack;
  };

  // An animal's pace before the frost bomb slowed it.
  struct FrostBombData {
    float originalSpeed = 0.0f;
    float originalAnimSpeed = 0.0f;
  };

  static inline engine::Handle<BuffManager> instance;

  // The manager, made (on a new object "BuffManager" of the running world) when there is none; null
  // only while no world runs.
  static BuffManager* Instance();

  void on_create() override;
  void on_destroy() override;

  // Starts the buff of that kind, ending a running one first (its unbuffed value is restored, so
  // two potions of one kind never stack).
  void ApplyBuff(BuffType type, float value, float duration, const std::string& buffName);
  // Ends the buff of that kind and restores what it changed; nothing when none runs.
  void RemoveBuff(BuffType type);
  bool IsActive(BuffType type) const { return activeBuffs.count(type) != 0; }

  // The player's attack: its level's base attack (1 without a player) times the active attack buff.
  float GetAttackMultiplier() const;
  // The player's defence bonus (0 without a player) times the active defence buff.
  float GetDefenseMultiplier() const;

  // Damages every animal (not the player nor a follower) within `radius` once and slows those that
  // move by `slowAmount` for `slowDuration` seconds; a slow still pending from an earlier bomb is
  // restored first.
  void UseFrostBomb(engine::Vec3 position, float damage, float radius, float slowDuration, float slowAmount);
  // Ends the buffs whose time is up and the frost slow once due; called by name every 0.5 s.
  void UpdateBuffsState();
  void ClearFrostBombEffect();

  std::map<BuffType, ActiveBuff> activeBuffs;
  std::map<BuffType, float> originalValues;
  // Keyed by the animal's scene object; an object destroyed meanwhile is passed over at the restore.
  std::vector<std::pair<engine::Handle<engine::Node>, FrostBombData>> frostBombTargets;
  float frostBombEndTime = 0.0f;

 private:
  void ApplyBuffEffect(BuffType type, float value);
  std::vector<engine::Collider*> found_;
  std::vector<Creature*> hit_;
};
