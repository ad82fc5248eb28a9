#pragma once
// Keeps a game scene from going quiet: once the player has been at peace long enough, nearby AI
// carnivores are set on it. Peace is measured from the player's recorded attacks.

#include "engine/core/handle.hpp"
#include "engine/scene/component.hpp"

class CombatStateManager : public engine::Component {
  ZEVO_COMPONENT(CombatStateManager, engine::Component)
  static void describe(engine::TypeBuilder<CombatStateManager>& t);

  // The first director of the scene wins.
  static inline engine::Handle<CombatStateManager> Instance;

  // Seconds since the application started; -1 = never.
  float lastPlayerAttackTime = -1.0f;
  float lastPlayerDamagedTime = -1.0f;

  void on_create() override;
  void on_destroy() override;

  // The player attacked now.
  void RecordPlayerAttack();
};
