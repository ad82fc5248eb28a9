#pragma once
// Level-scaled damage and defence for a combatant, the one damage-dealing operation between two
// combatants, and the events that a hit and a kill raise. The animals' contact damage does not go
// through here; the kill statistics listen to the player's `onKilledEnemy`.

#include <functional>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/data/template.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"
#include "engine/ui/ui_binding.hpp"
#include "game/rpg/level_based.hpp"

namespace engine {
class Collider;
}

// What a component adds to the damage and defence of the combatant it sits on (or under).
class ICombatBonus {
 public:
  virtual ~ICombatBonus() = default;
  virtual int GetDamageBonus() const = 0;
  virtual int GetDefenseBonus() const = 0;
};

// A scene object, bound in content (each binding gets the object as its value) or connected from code.
class ObjectEvent {
 public:
  std::vector<engine::UiBinding> bindings;

  [[nodiscard]] engine::Connection connect(std::function<void(engine::Node*)> fn) {
    return listeners_.connect(std::move(fn));
  }
  std::size_t listener_count() const { return listeners_.listener_count(); }
  void invoke(engine::Node* object);

 private:
  engine::Event<engine::Node*> listeners_;
};

// A scene object and a number; content bindings get the object, listeners both.
class ObjectIntEvent {
 public:
  std::vector<engine::UiBinding> bindings;

  [[nodiscard]] engine::Connection connect(std::function<void(engine::Node*, int)> fn) {
    return listeners_.connect(std::move(fn));
  }
  std::size_t listener_count() const { return listeners_.listener_count(); }
  void invoke(engine::Node* object, int value);

 private:
  engine::Event<engine::Node*, int> listeners_;
};

// The damage factor of hits on the collider of its object.
class DamageArea : public engine::Component {
  ZEVO_COMPONENT(DamageArea, engine::Component)
  static void describe(engine::TypeBuilder<DamageArea>& t);

  float multiplier = 1.0f;
};

class Combat : public engine::Component {
  ZEVO_COMPONENT(Combat, engine::Component)
  static void describe(engine::TypeBuilder<Combat>& t);

  bool invincible = false;
  LevelBasedInt baseDamage{1, 0};
  LevelBasedInt baseDefense{1, 0};
  engine::AssetRef<engine::Template> onDamageEffect;
  ObjectIntEvent onReceivedDamage;
  ObjectEvent onKilledEnemy;
  // Every bonus component on the object and below it, as found in the creation step.
  std::vector<engine::Handle<engine::Component>> bonusComponents;

  void on_create() override;

  // Both read the player's level, whoever the combatant is (level 1 without a player).
  int damage() const;
  int defense() const;

  // Hurts the victim's animal by `amount` scaled by the hit collider's area and reduced by the
  // victim's defence (at least 1), then raises the victim's hit event and, when that blow killed, this
  // combatant's kill event. Nothing for a victim without an animal or a combatant, already dead, or
  // invincible.
  void DealDamageAt(engine::Node* victim, int amount, engine::Vec3 hitPoint, engine::Vec3 hitNormal,
                    const engine::Collider* hitCollider);
  void ShowDamageEffect(int amount, engine::Vec3 hitPoint, engine::Vec3 hitNormal);
};
