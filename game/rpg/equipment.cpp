/*
 * Totals one bonus at a time over the equipment slots, each getter handing Sum a pointer to the
 * EquipmentItem field it wants.
 */
#include "game/rpg/equipment.hpp"

#include "game/rpg/scriptable_item.hpp"

void Equipment::describe(engine::TypeBuilder<Equipment>& t) { t.field("slots", &Equipment::slots); }

int Equipment::Sum(int EquipmentItem::*bonus) const {
  int total = 0;
  for (const ItemSlot& slot : slots) {
    // An amount of zero or less counts as empty, even if the slot still names an item.
    if (slot.amount <= 0) continue;
    // The cast gives null for other kinds of item, which add nothing.
    if (const auto* item = dynamic_cast<const EquipmentItem*>(slot.item.data())) total += item->*bonus;
  }
  return total;
}

int Equipment::GetHealthBonus() const { return Sum(&EquipmentItem::healthBonus); }
int Equipment::GetManaBonus() const { return Sum(&EquipmentItem::manaBonus); }
int Equipment::GetDamageBonus() const { return Sum(&EquipmentItem::damageBonus); }
int Equipment::GetDefenseBonus() const { return Sum(&EquipmentItem::defenseBonus); }
int Equipment::GetCooldownBonus() const { return Sum(&EquipmentItem::cooldownBonus); }
int Equipment::GetSpeedBonus() const { return Sum(&EquipmentItem::speedBonus); }
