/*
 * Sends idle predators after a player who has stayed out of combat for a while. Attack and damage
 * calls stamp a time, and a routine wakes at an interval, asks whether the player counts as
 * peaceful and, if so, picks some nearby AI carnivores and gives them the player as target. The
 * routine starts only if the player's creature and the scene pass the checks in InitializeManager,
 * so those have to be in place when it is called.
 */
#include "game/creatures/core/combat_state_manager.hpp"

#include <algorithm>
#include <vector>

#include "engine/render/camera.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/manager.hpp"
#include "game/rpg/player.hpp"

void CombatStateManager::describe(engine::TypeBuilder<CombatStateManager>& t) {
  t.field("peacefulTimeThreshold", &CombatStateManager::peacefulTimeThreshold);
  t.field("attackCooldown", &CombatStateManager::attackCooldown);
  t.field("aggressiveCheckInterval", &CombatStateManager::aggressiveCheckInterval);
  t.field("aggressiveRange", &CombatStateManager::aggressiveRange);
  t.field("minDinosaursToTrigger", &CombatStateManager::minDinosaursToTrigger);
  t.field("maxDinosaursToTrigger", &CombatStateManager::maxDinosaursToTrigger);
  t.field("triggerProbability", &CombatStateManager::triggerProbability);
  t.method("RecordPlayerAttack", &CombatStateManager::RecordPlayerAttack);
  t.method("RecordPlayerDamaged", &CombatStateManager::RecordPlayerDamaged);
  t.method("TriggerAggressiveBehavior", &CombatStateManager::TriggerAggressiveBehavior);
  t.method("ResetCombatState", &CombatStateManager::ResetCombatState);
  t.method("InitializeManager", &CombatStateManager::InitializeManager);
}

void CombatStateManager::on_create() {
  // The first live manager keeps the role; a second one neither replaces it nor, in on_destroy,
  // clears it.
  if (!Instance) Instance = this;
}

void CombatStateManager::on_start() { InitializeManager(); }

void CombatStateManager::on_destroy() {
  if (Instance.get() == this) Instance.reset();
}

// Unscaled time keeps the combat clock independent of slowed or paused game time.
float CombatStateManager::Now() const { return static_cast<float>(world().time().unscaled_time); }

void CombatStateManager::RecordPlayerAttack() { lastPlayerAttackTime = Now(); }

void CombatStateManager::RecordPlayerDamaged() { lastPlayerDamagedTime = Now(); }

float CombatStateManager::GetTimeSinceLastCombat() const {
  // The unset value -1 is raised to 0, so without any recorded combat the result is simply the
  // current clock reading.
  const float last = std::max(std::max(lastPlayerAttackTime, lastPlayerDamagedTime), 0.0f);
  return Now() - last;
}

void CombatStateManager::ResetCombatState() {
  lastPlayerAttackTime = -1.0f;
  lastPlayerDamagedTime = -1.0f;
}

bool CombatStateManager::IsPlayerPeaceful() const {
  const Player* player = Player::Instance.get();
  const Creature* creature = player ? player->PlayerCreature.get() : nullptr;
  if (!creature || creature->IsDead) return false;
  if (GetTimeSinceLastCombat() < peacefulTimeThreshold) return false;
  // Matters only when attackCooldown is longer than peacefulTimeThreshold, because the check above
  // already guarantees the shorter wait since the last attack.
  if (lastPlayerAttackTime > 0.0f && Now() - lastPlayerAttackTime < attackCooldown) return false;
  return true;
}

void CombatStateManager::InitializeManager() {
  // The manager is stored before the checks below, so TriggerAggressiveBehavior can be called
  // directly even when the loop was not started.
  if (engine::Camera* cam = engine::Camera::main()) creatureManager = cam->get_component<Manager>();
  const Player* player = Player::Instance.get();
  const Creature* creature = player ? player->PlayerCreature.get() : nullptr;
  const Manager* manager = creatureManager.get();
  if (!creature || !creature->CanAttack || !manager) return;
  if (manager->environmentState != Manager::EnvironmentState::GameScene) return;
  // Nothing here retries after an early return, and each call that gets this far starts another
  // loop.
  start_routine(CheckLoop());
}

engine::Routine CombatStateManager::CheckLoop() {
  for (;;) {
    co_await engine::wait_seconds(static_cast<double>(aggressiveCheckInterval));
    // Player and creature are looked up again after each wait, since either may have died or been
    // replaced meanwhile.
    const Player* player = Player::Instance.get();
    const Creature* creature = player ? player->PlayerCreature.get() : nullptr;
    if (creatureManager && creature && !creature->IsDead && IsPlayerPeaceful()) TriggerAggressiveBehavior();
  }
}

void CombatStateManager::TriggerAggressiveBehavior() {
  const Manager* manager = creatureManager.get();
  engine::Node* playerNode = Player::player.get();
  if (!manager || !Player::Instance || !playerNode) return;
  const engine::Vec3 p = playerNode->transform().position();

  std::vector<Creature*> candidates;
  for (const engine::Handle<engine::Node>& h : manager->creaturesList) {
    engine::Node* n = h.get();
    Creature* c = n ? n->get_component<Creature>() : nullptr;
    if (!c || !c->UseAI || c->IsPlayer || c->IsDead || c->Herbivorous || !c->IsActive) continue;
    // Animals that already list the player as a target are left out, so the picks go to those not
    // yet involved.
    const bool holdsPlayer = std::any_of(c->TargetEditor.begin(), c->TargetEditor.end(),
                                         [&](const Creature::_TargetEditor& e) { return e._TargetObject.get() == playerNode; });
    if (holdsPlayer) continue;
    if (engine::distance(n->transform().position(), p) > aggressiveRange) continue;
    candidates.push_back(c);
  }
  if (candidates.empty()) return;

  engine::Random& random = world().random_stream("CombatStateManager");
  const int n = static_cast<int>(candidates.size());
  const int upper = std::min(maxDinosaursToTrigger, n);
  // With a minimum of 2, a maximum of 4 and 3 candidates, upper is 3 and the draw from 2 up to but
  // excluding 4 gives 2 or 3. If the minimum exceeds upper, it is used directly, which avoids an
  // inverted range.
  const int count = minDinosaursToTrigger > upper ? minDinosaursToTrigger : random.range(minDinosaursToTrigger, upper + 1);

  std::vector<bool> chosen(candidates.size(), false);
  int picked = 0;
  // First pass in list order: each candidate is taken with triggerProbability until the count is
  // reached, so earlier entries have the better chance.
  for (std::size_t i = 0; i < candidates.size() && picked < count; ++i) {
    if (random.range(0.0f, 1.0f) <= triggerProbability) {
      chosen[i] = true;
      ++picked;
    }
  }
  // Fills the remaining places at random, so the probability affects who is picked rather than how
  // many. The test against n ends the loop when the count exceeds the candidates: a count of 2
  // with one candidate stops at 1.
  while (picked < count && picked < n) {
    const auto i = static_cast<std::size_t>(random.range(0, n));
    if (!chosen[i]) {
      chosen[i] = true;
      ++picked;
    }
  }

  for (std::size_t i = 0; i < candidates.size(); ++i) {
    Creature* c = candidates[i];
    if (!chosen[i] || c->IsDead) continue;
    c->AddPlayerToTarget();
    // Fallback for an animal left without a target object or with its target position at the
    // origin: both are set together, so they agree.
    if (!c->objTGT || c->posTGT == engine::Vec3{}) {
      c->objTGT = playerNode;
      c->posTGT = p;
    }
    c->behaviorCount = 2000.0f;
    // Beyond the enemy range the animal first has to close in; at exactly that range or nearer it
    // goes straight to Battle.
    c->behavior = engine::distance(c->transform().position(), p) > Creature::GetMaxEnemyRange() ? Behavior::ToHunt
                                                                                                 : Behavior::Battle;
  }
}
