#pragma once
// The Pachycephalosaurus: `Pachy` (AI) and, with the player harness, `PachyMove`. The one head-butting
// biped and the first herbivore: one-set state layout, a standing and a running head-butt, chewing
// instead of swallowing, and a neck that twists by headY x headX / Yaw_Max while it turns.

#include <vector>

#include "game/creatures/large_bipeds/player_harness.hpp"
#include "game/creatures/large_bipeds/species_frame.hpp"

#define ZEVO_PACHY_FIELDS(BONE, CLIP)                                                        \
  ZEVO_WALKING_BIPED_FIELDS(BONE, CLIP)                                                     \
  CLIP(Medstep) CLIP(Medsplash) CLIP(Sniff2) CLIP(Chew) CLIP(Idleherb)                      \
  CLIP(Pachy1) CLIP(Pachy2) CLIP(Pachy3) CLIP(Pachy4)

// The one-set chain; the player's differs only in the slot of the running growl (2, not 1).
const std::vector<species::ChainRow>& PachyChain();
const std::vector<species::ChainRow>& PachyMoveChain();
const std::vector<species::SoundRow>& PachySounds();
// Euler turns: spine (x, z), neck and head with the twist, tail (z), hips (x), head recoil (-x).
const std::vector<species::BendTurn>& PachyBends();
const species::SpeciesRows& PachyRows();
const species::SpeciesRows& PachyMoveRows();
const species::HarnessRow& PachyMoveHarness();

ZEVO_SPECIES_PAIR(Pachy, PachyMove, ZEVO_PACHY_FIELDS)
