#pragma once
// The Ceratosaurus: `Cera` (AI) and `CeratMove` (player) on the Tyrannosaurus's states and chain, with
// a twelve-bone tail, bends about the bones' up and forward axes and no hip roll, its own leg rig,
// weak AI pushes and the withers measured three levels down. `CeratMove` can pin the head angles to
// two test values (UseTest).

#include <vector>

#include "game/creatures/large_bipeds/player_harness.hpp"
#include "game/creatures/large_bipeds/theropod.hpp"

#define ZEVO_CERA_FIELDS(BONE, CLIP)                                                                    \
  ZEVO_THEROPOD_FIELDS(BONE, CLIP)                                                                      \
  BONE(Tail1) BONE(Tail7) BONE(Tail8) BONE(Tail9) BONE(Tail10) BONE(Tail11) BONE(Tail12)                \
  CLIP(Rex1) CLIP(Rex2) CLIP(Crea3) CLIP(Crea4) CLIP(Crea5)

const std::vector<species::ChainRow>& CeraChain();
const std::vector<species::SoundRow>& CeraSounds();
const std::vector<species::BendTurn>& CeraBends();
const species::SpeciesRows& CeraRows();
const species::SpeciesRows& CeratMoveRows();
const species::HarnessRow& CeratMoveHarness();

ZEVO_SPECIES_AI_CLASS(Cera, CeraRows, ZEVO_CERA_FIELDS)

class CeratMove : public PlayerHarness {
  ZEVO_COMPONENT(CeratMove, PlayerHarness)
  static void describe(engine::TypeBuilder<CeratMove>& t);
  CeratMove() : PlayerHarness(&CeratMoveRows(), &CeratMoveHarness()) {}
  ZEVO_DECLARE_FIELDS(ZEVO_CERA_FIELDS)
  // An inspector switch: the bends use the two test angles in place of the look-at's.
  bool UseTest = false;
  float TestHeadX = 0.0f;
  float TestheadY = 0.0f;

 protected:
  void BeforeBends() override;
};
