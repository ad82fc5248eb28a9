#pragma once
// The Troodon: `Troo` (AI) and `TrooMove` (player), the telling jumping biped on the species frame.

#include "game/creatures/small_bipeds/small_biped.hpp"

#define ZEVO_TROO_FIELDS(BONE, CLIP) ZEVO_JUMPING_BIPED_FIELDS(BONE, CLIP, Troo)

const species::SpeciesRows& TrooRows();
const species::SpeciesRows& TrooMoveRows();
const species::HarnessRow& TrooMoveHarness();

ZEVO_SPECIES_PAIR(Troo, TrooMove, ZEVO_TROO_FIELDS)
