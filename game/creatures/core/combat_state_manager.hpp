#pragma once
// Keeps a game scene from going quiet: once the player has been at peace long enough, nearby AI
// carnivores are set on it. Peace is measured from the player's recorded attacks.

#include "engine/core/handle.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/routine.hpp"

class Manager;

class CombatStateManager : public engine::Component {
  ZEVO_COMPONENT(CombatStateManager, engine::Component)
  static void describe(engine::TypeBuilder<CombatStateManager>& t);

  // The first director of the scene wins.
  static inline engine::Handle<CombatStateManager> Instance;

  // ---- settings ----
  float peacefulTimeThreshold = 30.0f;
  float attackCooldown = 10.0f;
  float aggressiveCheckInterval = 2.0f;
  float aggressiveRange = 200.0f;
  int minDinosaursToTrigger = 1;
  int maxDinosaursToTrigger = 3;
  float triggerProbability = 0.4f;

  // Seconds since the application started; -1 = never.
  float lastPlayerAttackTime = -1.0f;
  float lastPlayerDamagedTime = -1.0f;

  engine::Handle<Manager> creatureManager;

  void on_create() override;
  void on_start() override;
  void on_destroy() override;

  // The player attacked now.
  void RecordPlayerAttack();
  // The player was hurt now; nothing records it by itself, scene data may bind it.
  void RecordPlayerDamaged();
  // Seconds since the later stamp; a stamp never set counts from application start.
  float GetTimeSinceLastCombat() const;
  bool IsPlayerPeaceful() const;
  // Sets one to three nearby AI carnivores on the player.
  void TriggerAggressiveBehavior();
  void ResetCombatState();
  // Finds the scene's animal lists and starts the check where the player can fight back.
  void InitializeManager();

 private:
  float Now() const;
  engine::Routine CheckLoop();
};
