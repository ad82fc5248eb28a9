#pragma once
// The walking Spinosaurus, AI class `Spino_NoSwim`: a walking theropod on the shared walker chain and
// bends under the "Spino|" prefix, with its own voice and a quiet swallow.

#include <vector>

#include "game/creatures/large_bipeds/theropod.hpp"

#define ZEVO_SPINO_NOSWIM_FIELDS(BONE, CLIP) \
  ZEVO_THEROPOD_FIELDS(BONE, CLIP) CLIP(Spino1) CLIP(Spino2) CLIP(Spino3) CLIP(Spino4)

const std::vector<species::SoundRow>& SpinoNoSwimSounds();
const species::SpeciesRows& SpinoNoSwimRows();

ZEVO_SPECIES_AI_CLASS(Spino_NoSwim, SpinoNoSwimRows, ZEVO_SPINO_NOSWIM_FIELDS)
