/*
 * Works out one hit between two combatants and announces its result. DealDamageAt scales the
 * amount by the area that was hit, subtracts the victim's defence, lowers the animal's Health and
 * then raises the hit and kill events. Attack and defence totals are a level-based value plus the
 * bonuses of components that on_create gathers, so a bonus component added afterwards is not
 * counted until that step runs again.
 */
#include "game/rpg/combat.hpp"

#include <cmath>

#include "engine/physics/collider.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/rpg/player.hpp"

void ObjectEvent::invoke(engine::Node* object) {
  if (!bindings.empty()) {
    const engine::Value v = engine::Handle<engine::Node>(object);
    for (const engine::UiBinding& b : bindings) b.invoke(v);
  }
  // Content bindings run before the listeners connected from code.
  listeners_.raise(object);
}

void ObjectIntEvent::invoke(engine::Node* object, int value) {
  if (!bindings.empty()) {
    const engine::Value v = engine::Handle<engine::Node>(object);
    for (const engine::UiBinding& b : bindings) b.invoke(v);
  }
  listeners_.raise(object, value);
}

void DamageArea::describe(engine::TypeBuilder<DamageArea>& t) { t.field("multiplier", &DamageArea::multiplier); }

void Combat::describe(engine::TypeBuilder<Combat>& t) {
  t.field("invincible", &Combat::invincible);
  t.field("baseDamage", &Combat::baseDamage);
  t.field("baseDefense", &Combat::baseDefense);
  t.field("onDamageEffect", &Combat::onDamageEffect);
  engine::ui_action_field(t, "onReceivedDamage", &Combat::onReceivedDamage);
  engine::ui_action_field(t, "onKilledEnemy", &Combat::onKilledEnemy);
}

namespace {

int PlayerLevel() {
  const Player* p = Player::Instance.get();
  return p ? p->CurrentLevel : 1;
}

}  // namespace

void Combat::on_create() {
  bonusComponents.clear();
  for (engine::Component* c : node().get_components_in_children<engine::Component>(true)) {
    // ICombatBonus is not itself a component, so the handle keeps the component and damage() and
    // defense() cast it back.
    if (dynamic_cast<ICombatBonus*>(c)) bonusComponents.emplace_back(c);
  }
}

int Combat::damage() const {
  int sum = baseDamage.Get(PlayerLevel());
  for (const engine::Handle<engine::Component>& h : bonusComponents) {
    // A handle whose component is gone gives null, the cast passes null on, and the entry adds
    // nothing.
    if (const auto* b = dynamic_cast<const ICombatBonus*>(h.get())) sum += b->GetDamageBonus();
  }
  return sum;
}

int Combat::defense() const {
  int sum = baseDefense.Get(PlayerLevel());
  for (const engine::Handle<engine::Component>& h : bonusComponents) {
    if (const auto* b = dynamic_cast<const ICombatBonus*>(h.get())) sum += b->GetDefenseBonus();
  }
  return sum;
}

void Combat::DealDamageAt(engine::Node* victim, int amount, engine::Vec3 hitPoint, engine::Vec3 hitNormal,
                          const engine::Collider* hitCollider) {
  if (!victim) return;
  Creature* animal = victim->get_component<Creature>();
  Combat* target = victim->get_component<Combat>();
  // Turning away dead victims here keeps one death from raising the kill event twice.
  if (!animal || !target || animal->Health <= 0.0f || target->invincible) return;

  const DamageArea* area = hitCollider ? hitCollider->node().get_component<DamageArea>() : nullptr;
  const float m = area ? area->multiplier : 1.0f;
  // Halves go to the even neighbour (the default rounding mode).
  const int scaled = static_cast<int>(std::nearbyint(m * static_cast<float>(amount)));
  // With an amount of 25 and a factor of 0.5, 12.5 rounds to 12; a defence of 5 leaves 7, while a
  // defence of 20 would give -8 and is raised to 1.
  const int dealt = std::max(scaled - target->defense(), 1);

  animal->Health -= static_cast<float>(dealt);
  target->ShowDamageEffect(dealt, hitPoint, hitNormal);
  // Destroys are deferred to the end of the frame, so the victim outlives its own handlers.
  target->onReceivedDamage.invoke(&node(), dealt);
  // Health is read again after the victim's handlers, so a handler that changes it decides whether
  // this counts as a kill.
  if (animal->Health <= 0.0f) onKilledEnemy.invoke(victim);
}

void Combat::ShowDamageEffect(int /*amount*/, engine::Vec3 hitPoint, engine::Vec3 hitNormal) {
  if (!onDamageEffect) return;
  // The negated normal turns the effect to face into the surface that was hit.
  engine::instantiate(world(), *onDamageEffect, hitPoint, engine::Quat::look_rotation(-hitNormal));
}
