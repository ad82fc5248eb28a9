#pragma once
// The Compsognathus: `Comp` (AI) and `CompMove` (player), the smallest jumping biped, with its own
// rows and sound table, nine tail bones, five voice clips and half the gravity in the air.

#include "game/creatures/small_bipeds/small_biped.hpp"

#define ZEVO_COMP_FIELDS(BONE, CLIP) \
  ZEVO_SMALL_BIPED9_FIELDS(BONE, CLIP) CLIP(Bite) CLIP(Comp1) CLIP(Comp2) CLIP(Comp3) CLIP(Comp4) CLIP(Comp5)

const species::SpeciesRows& CompRows();
const species::SpeciesRows& CompMoveRows();
const species::HarnessRow& CompMoveHarness();

ZEVO_SPECIES_PAIR(Comp, CompMove, ZEVO_COMP_FIELDS)
