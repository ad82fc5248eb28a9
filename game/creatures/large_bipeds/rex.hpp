#pragma once
// The Tyrannosaurus: `Rex` (AI) and, with the player harness, `RexMove`. A walking theropod on the
// shared walker bends; its chain is the walker chain with a zero-force turn in six idle states, and it
// has five voice clips.

#include <vector>

#include "game/creatures/large_bipeds/player_harness.hpp"
#include "game/creatures/large_bipeds/theropod.hpp"

#define ZEVO_REX_FIELDS(BONE, CLIP) \
  ZEVO_THEROPOD_FIELDS(BONE, CLIP) CLIP(Rex1) CLIP(Rex2) CLIP(Rex3) CLIP(Rex4) CLIP(Rex5)

// The walker chain with the zero-force turn in ToIdle2A, Idle1B, Idle1C, Idle2B, Idle2C and Idle2D.
const std::vector<species::ChainRow>& RexChain();
const std::vector<species::SoundRow>& RexSounds();
const species::SpeciesRows& RexRows();
const species::SpeciesRows& RexMoveRows();
const species::HarnessRow& RexMoveHarness();

ZEVO_SPECIES_PAIR(Rex, RexMove, ZEVO_REX_FIELDS)
