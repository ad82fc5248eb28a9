#pragma once
// The Baryonyx: `Bary` (AI) and, with the player harness, `BaryMove`. A walking theropod on the shared
// walker chain and bends; only its voice clips, its louder second attack clip and the player's head
// turn differ from the Carnotaurus.

#include <vector>

#include "game/creatures/large_bipeds/player_harness.hpp"
#include "game/creatures/large_bipeds/theropod.hpp"

#define ZEVO_BARY_FIELDS(BONE, CLIP) \
  ZEVO_THEROPOD_FIELDS(BONE, CLIP) CLIP(Bary1) CLIP(Bary2) CLIP(Bary3) CLIP(Bary4)

const std::vector<species::SoundRow>& BarySounds();
const species::SpeciesRows& BaryRows();
const species::SpeciesRows& BaryMoveRows();
const species::HarnessRow& BaryMoveHarness();

ZEVO_SPECIES_PAIR(Bary, BaryMove, ZEVO_BARY_FIELDS)
