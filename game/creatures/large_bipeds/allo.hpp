#pragma once
// The Allosaurus: `Allo` (AI) and `AlloMove` (player). The swimmers' chain and voice on the walkers'
// medium (it floats at the surface), weak AI pushes, bends about the bones' up and right axes and its
// own leg rig; the player's animal pushes along its root's forward axis and is lifted out of terrain
// it sinks into while flagged as swimming.

#include <vector>

#include "game/creatures/large_bipeds/theropod_swimmer.hpp"

// The Allosaurus bends (the AI's); the player's has the root pitch first.
const std::vector<species::BendTurn>& AlloBends();
const std::vector<species::BendTurn>& AlloMoveBends();
const std::vector<species::ChainRow>& AlloChain();
const species::SpeciesRows& AlloRows();
const species::SpeciesRows& AlloMoveRows();
const species::HarnessRow& AlloMoveHarness();

ZEVO_SPECIES_PAIR(Allo, AlloMove, ZEVO_SWIMMER_FIELDS)
