#pragma once
// The equipment slots whose items lend their bonuses.

#include <vector>

#include "engine/scene/component.hpp"
#include "game/rpg/item.hpp"

class Equipment : public engine::Component {
  ZEVO_COMPONENT(Equipment, engine::Component)
  static void describe(engine::TypeBuilder<Equipment>& t);

  std::vector<ItemSlot> slots;

  // Sums over the equipped items (slots holding something whose definition is equipment).
  int GetHealthBonus() const;
  int GetManaBonus() const;
  int GetDamageBonus() const;
  int GetDefenseBonus() const;
  int GetCooldownBonus() const;
  int GetSpeedBonus() const;

  bool IsValidIndex(int index) const { return index >= 0 && static_cast<std::size_t>(index) < slots.size(); }

 private:
  int Sum(int EquipmentItem::*bonus) const;
};
