#pragma once
// The Gallimimus: `Galli` (AI) and `GalliMove` (player), the telling sitting biped: it jumps and
// sits but never attacks.

#include "game/creatures/small_bipeds/small_biped.hpp"

#define ZEVO_GALLI_FIELDS(BONE, CLIP) ZEVO_SITTING_BIPED_FIELDS(BONE, CLIP)

// The rows of a sitting biped's AI class (also the Dryosaurus', on the same states).
species::SpeciesRows SittingRows();
const species::SpeciesRows& GalliRows();
const species::SpeciesRows& GalliMoveRows();
const species::HarnessRow& GalliMoveHarness();

ZEVO_SPECIES_PAIR(Galli, GalliMove, ZEVO_GALLI_FIELDS)
