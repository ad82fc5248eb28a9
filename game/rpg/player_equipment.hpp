#pragma once
// The player's own equipment, on its animal beside Player.

#include "game/rpg/equipment.hpp"

class PlayerEquipment : public Equipment {
  ZEVO_COMPONENT(PlayerEquipment, Equipment)
  static void describe(engine::TypeBuilder<PlayerEquipment>& t);

  // Hands the bonuses of the equipped items to the player.
  void on_start() override;
};
