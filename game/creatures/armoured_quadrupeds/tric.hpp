#pragma once
// The Triceratops: `Tric` (AI) and, with the player harness, `TricMove`; the two-set layout of the Styracosaurus with a
// walking push of 18, higher steps and a camera-relative run that a stick pulled straight back does not pass.

#include <vector>

#include "game/creatures/armoured_quadrupeds/horned_quad.hpp"

#define ZEVO_TRIC_FIELDS(BONE, CLIP) ZEVO_HORNED_QUAD_FIELDS(BONE, CLIP, Medstep, Tric1, Tric2, Tric3, Tric4)

const species::HornedVoice& TricVoice();
const std::vector<species::SoundRow>& TricSounds();
const std::vector<species::ChainRow>& TricChain();
const species::SpeciesRows& TricRows();
const species::SpeciesRows& TricMoveRows();
const species::HarnessRow& TricMoveHarness();

ZEVO_SPECIES_PAIR(Tric, TricMove, ZEVO_TRIC_FIELDS)
