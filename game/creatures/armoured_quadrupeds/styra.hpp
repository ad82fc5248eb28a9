#pragma once
// The Styracosaurus: `Styra` (AI) and, with the player harness, `StyraMove`; the telling member of the horned
// quadrupeds: two-set layout, walking push 15, a camera-relative run that takes the stick pulled straight back at full
// speed.

#include <vector>

#include "game/creatures/armoured_quadrupeds/horned_quad.hpp"

#define ZEVO_STYRA_FIELDS(BONE, CLIP) ZEVO_HORNED_QUAD_FIELDS(BONE, CLIP, Medstep, Styra1, Styra2, Styra3, Styra4)

const species::HornedVoice& StyraVoice();
const std::vector<species::SoundRow>& StyraSounds();
const std::vector<species::ChainRow>& StyraChain();
const species::SpeciesRows& StyraRows();
const species::SpeciesRows& StyraMoveRows();
const species::HarnessRow& StyraMoveHarness();

ZEVO_SPECIES_PAIR(Styra, StyraMove, ZEVO_STYRA_FIELDS)
