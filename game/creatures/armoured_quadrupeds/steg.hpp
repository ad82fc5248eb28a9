#pragma once
// The Stegosaurus: `Steg` (AI) and, with the player harness, `StegMove`; the Kentrosaurus' rows with its own clips, feet half its size deep; its player
// class holds still through a strike.

#include <vector>

#include "game/creatures/armoured_quadrupeds/tail_swing_quad.hpp"

#define ZEVO_STEG_VOICES(CLIP) CLIP(Steg1) CLIP(Steg2) CLIP(Steg3)
#define ZEVO_STEG_FIELDS(BONE, CLIP) ZEVO_TAIL_SWING_QUAD_FIELDS(BONE, CLIP, ZEVO_STEG_VOICES)

const species::TailSwingTraits& StegTraits();
const std::vector<species::SoundRow>& StegSounds();
const std::vector<species::ChainRow>& StegChain();
const std::vector<species::BendTurn>& StegBends();
const species::SpeciesRows& StegRows();
const species::SpeciesRows& StegMoveRows();
const species::HarnessRow& StegMoveHarness();

ZEVO_SPECIES_PAIR(Steg, StegMove, ZEVO_STEG_FIELDS)
