#pragma once
// The Dryosaurus: `Dryo` (AI) and `DryoMove` (player), a sitting biped on the Gallimimus' states and
// rows. Both classes take the object's own audio sources whatever the template lists, and the
// player's has no terrain guard.

#include "game/creatures/small_bipeds/galli.hpp"

#define ZEVO_DRYO_FIELDS(BONE, CLIP) ZEVO_SITTING_BIPED_FIELDS(BONE, CLIP)

const species::SpeciesRows& DryoRows();
const species::SpeciesRows& DryoMoveRows();
const species::HarnessRow& DryoMoveHarness();

ZEVO_SPECIES_PAIR(Dryo, DryoMove, ZEVO_DRYO_FIELDS)
