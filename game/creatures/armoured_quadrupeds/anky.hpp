#pragma once
// The Ankylosaurus: `Anky` (AI) and, with the player harness, `AnkyMove`; its growl strikes too, its death thud is tuned on the voice, its lean relaxes after animation, and its
// player's steps sound louder on the ground.

#include <vector>

#include "game/creatures/armoured_quadrupeds/tail_swing_quad.hpp"

#define ZEVO_ANKY_VOICES(CLIP) CLIP(Anky1) CLIP(Anky2) CLIP(Anky3) CLIP(Anky4)
#define ZEVO_ANKY_FIELDS(BONE, CLIP) ZEVO_TAIL_SWING_QUAD_FIELDS(BONE, CLIP, ZEVO_ANKY_VOICES)

const species::TailSwingTraits& AnkyTraits();
const std::vector<species::SoundRow>& AnkySounds();
const std::vector<species::ChainRow>& AnkyChain();
const std::vector<species::BendTurn>& AnkyBends();
const species::SpeciesRows& AnkyRows();
const species::SpeciesRows& AnkyMoveRows();
const species::HarnessRow& AnkyMoveHarness();

ZEVO_SPECIES_PAIR(Anky, AnkyMove, ZEVO_ANKY_FIELDS)
