#pragma once
// The swimming Spinosaurus: `Spino` (AI) and, with the swim form of the player harness, `SpinoMove`.
// Under water it pitches after the animator's "Pitch", hangs without gravity and moves only by its
// pushes: the AI's after "Move" along its root bone, the player's along the same bone, climbing with it.

#include <vector>

#include "game/creatures/large_bipeds/theropod_swimmer.hpp"

// The root pitch, then the walker bends (the player's without the hip roll).
const std::vector<species::BendTurn>& SpinoBends();
const std::vector<species::BendTurn>& SpinoMoveBends();
const std::vector<species::ChainRow>& SpinoChain();
const species::SpeciesRows& SpinoRows();
const species::SpeciesRows& SpinoMoveRows();
const species::HarnessRow& SpinoMoveHarness();

ZEVO_SPECIES_PAIR(Spino, SpinoMove, ZEVO_SWIMMER_FIELDS)
