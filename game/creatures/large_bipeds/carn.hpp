#pragma once
// The Carnotaurus: `Carn` (AI) and, with the player harness, `CarnMove`. Both run the species frame on
// the rows of carn.cpp; the fields below are set by the template.

#include <vector>

#include "game/creatures/large_bipeds/player_harness.hpp"
#include "game/creatures/large_bipeds/theropod.hpp"

#define ZEVO_CARN_FIELDS(BONE, CLIP) \
  ZEVO_THEROPOD_FIELDS(BONE, CLIP) CLIP(Carn1) CLIP(Carn2) CLIP(Carn3) CLIP(Carn4)

const std::vector<species::SoundRow>& CarnSounds();
// The AI class's row, and the player class's (head turn 30, pushed by the harness, terrain guard).
const species::SpeciesRows& CarnRows();
const species::SpeciesRows& CarnMoveRows();
const species::HarnessRow& CarnMoveHarness();

ZEVO_SPECIES_PAIR(Carn, CarnMove, ZEVO_CARN_FIELDS)
