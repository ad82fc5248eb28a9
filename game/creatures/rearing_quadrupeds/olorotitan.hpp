#pragma once
// The Olorotitan: `Olorotitan` (AI) and, with the player harness, `OlorotitanMove`; the
// Parasaurolophus' states ("Para|"), clips, sounds, chain and bends with a wider head turn for the
// player, the object's own audio sources whatever the template sets, no terrain guard, and a player's
// run pushed by the chain on top of the harness (MoveTemp: a follower's force doubled in the game
// scene, whatever the sizes).

#include <vector>

#include "game/creatures/rearing_quadrupeds/para.hpp"

const std::vector<species::ChainRow>& OlorotitanMoveChain();
const species::SpeciesRows& OlorotitanRows();
const species::SpeciesRows& OlorotitanMoveRows();
const species::HarnessRow& OlorotitanMoveHarness();

ZEVO_SPECIES_AI_CLASS(Olorotitan, OlorotitanRows, ZEVO_PARA_FIELDS)

class OlorotitanMove : public PlayerHarness {
  ZEVO_COMPONENT(OlorotitanMove, PlayerHarness)
  static void describe(engine::TypeBuilder<OlorotitanMove>& t) {
    using T = OlorotitanMove;
    ZEVO_DESCRIBE_FIELDS(ZEVO_PARA_FIELDS)
  }
  OlorotitanMove() : PlayerHarness(&OlorotitanMoveRows(), &OlorotitanMoveHarness()) {}
  ZEVO_DECLARE_FIELDS(ZEVO_PARA_FIELDS)

  // Creature::Move with the follower's force doubled in the game scene (instead of scaled by the sizes).
  void MoveTemp(engine::Vec3 dir, float force, bool jump);

 protected:
  void ChainMove(engine::Vec3 d, float force, bool jump) override { MoveTemp(d, force, jump); }
};
