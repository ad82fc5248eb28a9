#pragma once
// The Velociraptor: `Rap` (AI) and `RapMove` (player), a jumping biped on the species frame.

#include "game/creatures/small_bipeds/small_biped.hpp"

#define ZEVO_RAP_FIELDS(BONE, CLIP) ZEVO_JUMPING_BIPED_FIELDS(BONE, CLIP, Rap)

const species::SpeciesRows& RapRows();
const species::SpeciesRows& RapMoveRows();
const species::HarnessRow& RapMoveHarness();

ZEVO_SPECIES_PAIR(Rap, RapMove, ZEVO_RAP_FIELDS)
