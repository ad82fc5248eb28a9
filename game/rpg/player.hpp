#pragma once
// The player character: progression (level, experience, attack), mana, skill experience, the bonuses
// of the equipped items and the base move speed every player-control class reads. One per scene, on
// the player's animal beside its species class; the next scene's Player replaces the statics.

#include <array>
#include <string>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"

class Creature;
class Child;

class Player : public engine::Component {
  ZEVO_COMPONENT(Player, engine::Component)
  static void describe(engine::TypeBuilder<Player>& t);

  static constexpr int kLevelCount = 50;

  // The active player's scene object and component; both test false while no player exists.
  static inline engine::Handle<engine::Node> player;
  static inline engine::Handle<Player> Instance;

  // ---- fields, in declaration order ----
  std::string className;
  engine::Handle<Creature> PlayerCreature;
  // Mirror of the animal's health, refreshed by its health display and set by level-ups.
  float Health = 100.0f;
  float MoveSpeed = 20.0f;
  int recoveryPerTick = 1;
  float ShieldSize = 0.0f;
  engine::Vec3 ShieldPos;
  float SpawnForwardLength = 10.0f;
  std::vector<engine::Handle<Child>> ChildList;
  int DamageBouns = 0;
  int DefenseBonus = 0;
  int HealthBonus = 0;
  int CooldownBonus = 0;
  int SpeedBonus = 0;
  bool isFirstInit = true;
  int MaxLevel = kLevelCount;
  int CurrentLevel = 1;
  float CurrentExp = 0.0f;
  // Experience needed to leave level L is entry L - 1.
  std::array<int, kLevelCount> PlayerLevelExp = LevelExpTable();
  float CurrentMana = 100.0f;
  float skillExperience = 0.0f;
  // Attack at level L is entry L - 1.
  std::array<float, kLevelCount> PlayerLevelDamage = LevelDamageTable();

  // ---- engine steps ----
  void on_create() override;
  void on_start() override;
  void on_destroy() override;

  // ---- progression ----
  // The move speed of every player-control class: MoveSpeed + SpeedBonus.
  float Speed() const { return MoveSpeed + static_cast<float>(SpeedBonus); }
  // The attack contact damage adds: the base attack of the level times the active attack buff.
  float PlayerAttack() const;
  float GetBaseAttack() const;
  // Experience gain: feeds every child, then raises as many levels as the gain pays for.
  void AddLevelExp(float value);
  void AddLevel();
  // Adds to (or, negative, pays from) the skill-experience pool.
  void AddSkillExp(float value);
  // Adds mana, capped at 100 (no lower bound: casting pays with a negative value).
  void AddMana(float value);
  // One mana-recovery tick; called by name every second.
  void Recover();
  // Copies the equipment bonuses into the player and the animal's maximum health.
  void RefreshEquip();
  // Raises the animal's health by `usage`, capped at its maximum.
  void AddBlood(float usage);

  // The experience needed to leave the current level (the level is always kept inside the tables).
  float LevelExpNeeded() const;

  static constexpr std::array<int, kLevelCount> LevelExpTable() {
    std::array<int, kLevelCount> t{5, 20, 40, 100, 200, 400, 600, 800, 900, 1000};
    for (int i = 10; i < kLevelCount; ++i) t[static_cast<std::size_t>(i)] = 1000 + 100 * (i - 9);
    return t;
  }
  static constexpr std::array<float, kLevelCount> LevelDamageTable() {
    std::array<float, kLevelCount> t{};
    for (int i = 0; i < kLevelCount; ++i) t[static_cast<std::size_t>(i)] = 1.2f + 0.2f * static_cast<float>(i);
    return t;
  }

 private:
  // Index into the tables for the current level, whatever a damaged store put there.
  std::size_t LevelIndex() const;
  void PushDisplay();
};
