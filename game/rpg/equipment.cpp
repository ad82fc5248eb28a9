#include "game/rpg/equipment.hpp"

void Equipment::describe(engine::TypeBuilder<Equipment>&) {}

// TODO(rpg): the slots and the bonuses of their items; no item lends anything until then.
int Equipment::GetHealthBonus() const { return 0; }
int Equipment::GetDamageBonus() const { return 0; }
int Equipment::GetDefenseBonus() const { return 0; }
int Equipment::GetCooldownBonus() const { return 0; }
int Equipment::GetSpeedBonus() const { return 0; }
