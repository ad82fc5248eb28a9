#include "game/rpg/player_equipment.hpp"

#include "game/rpg/player.hpp"

void PlayerEquipment::describe(engine::TypeBuilder<PlayerEquipment>&) {}

void PlayerEquipment::on_start() {
  // TODO(rpg): the five slots with their default items and the stored equipment, before the bonuses.
  if (Player* p = Player::Instance.get()) p->RefreshEquip();
}
