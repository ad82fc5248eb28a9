#pragma once
// The Giganotosaurus: `Gigano` (AI) and `GiganoMove` (player) on the Tyrannosaurus's states, chain and
// voice, with a fourth spine bone, a twenty-bone tail, hips rolled about z, its own leg rig and weak AI
// pushes. The player's class measures the withers on the object's third child.

#include <vector>

#include "game/creatures/large_bipeds/player_harness.hpp"
#include "game/creatures/large_bipeds/theropod.hpp"

#define ZEVO_GIGANO_FIELDS(BONE, CLIP)                                                                   \
  ZEVO_THEROPOD_FIELDS(BONE, CLIP)                                                                       \
  BONE(Spine3) BONE(Tail1) BONE(Tail7) BONE(Tail8) BONE(Tail9) BONE(Tail10) BONE(Tail11) BONE(Tail12)    \
  BONE(Tail13) BONE(Tail14) BONE(Tail15) BONE(Tail16) BONE(Tail17) BONE(Tail18) BONE(Tail19) BONE(Tail20) \
  CLIP(Rex1) CLIP(Rex2) CLIP(Rex3) CLIP(Rex4) CLIP(Rex5)

const std::vector<species::ChainRow>& GiganoChain();
const std::vector<species::BendTurn>& GiganoBends();
const species::SpeciesRows& GiganoRows();
const species::SpeciesRows& GiganoMoveRows();
const species::HarnessRow& GiganoMoveHarness();

ZEVO_SPECIES_PAIR(Gigano, GiganoMove, ZEVO_GIGANO_FIELDS)
