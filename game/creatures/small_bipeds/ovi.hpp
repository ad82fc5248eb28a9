#pragma once
// The Oviraptor: `Ovi` (AI) and `OviMove` (player), a jumping biped whose IdleB bites on the species frame.

#include "game/creatures/small_bipeds/small_biped.hpp"

#define ZEVO_OVI_FIELDS(BONE, CLIP) ZEVO_JUMPING_BIPED_FIELDS(BONE, CLIP, Ovi)

const species::SpeciesRows& OviRows();
const species::SpeciesRows& OviMoveRows();
const species::HarnessRow& OviMoveHarness();

ZEVO_SPECIES_PAIR(Ovi, OviMove, ZEVO_OVI_FIELDS)
