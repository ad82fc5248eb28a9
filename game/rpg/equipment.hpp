#pragma once
// The equipment slots whose items lend their bonuses.

#include "engine/scene/component.hpp"

class Equipment : public engine::Component {
  ZEVO_COMPONENT(Equipment, engine::Component)
  static void describe(engine::TypeBuilder<Equipment>& t);

  // Sums over the equipped items.
  int GetHealthBonus() const;
  int GetDamageBonus() const;
  int GetDefenseBonus() const;
  int GetCooldownBonus() const;
  int GetSpeedBonus() const;
};
