#include "game/creatures/core/combat_state_manager.hpp"

#include "engine/scene/world.hpp"

void CombatStateManager::describe(engine::TypeBuilder<CombatStateManager>& t) {
  t.method("RecordPlayerAttack", &CombatStateManager::RecordPlayerAttack);
}

void CombatStateManager::on_create() {
  if (!Instance) Instance = this;
  // TODO(G8): settings, the peace test and the check routine that sets carnivores on the player.
}

void CombatStateManager::on_destroy() {
  if (Instance.get() == this) Instance.reset();
}

void CombatStateManager::RecordPlayerAttack() {
  lastPlayerAttackTime = static_cast<float>(world().time().unscaled_time);
}
