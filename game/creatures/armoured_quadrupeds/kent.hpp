#pragma once
// The Kentrosaurus: `Kent` (AI) and, with the player harness, `KentMove`; the telling member of the tail-swinging quadrupeds: feet set 0.3 of its size deep, a camera-relative run
// that takes the stick pulled straight back at full speed.

#include <vector>

#include "game/creatures/armoured_quadrupeds/tail_swing_quad.hpp"

#define ZEVO_KENT_VOICES(CLIP) CLIP(Kent1) CLIP(Kent2) CLIP(Kent3)
#define ZEVO_KENT_FIELDS(BONE, CLIP) ZEVO_TAIL_SWING_QUAD_FIELDS(BONE, CLIP, ZEVO_KENT_VOICES)

const species::TailSwingTraits& KentTraits();
const std::vector<species::SoundRow>& KentSounds();
const std::vector<species::ChainRow>& KentChain();
const std::vector<species::BendTurn>& KentBends();
const species::SpeciesRows& KentRows();
const species::SpeciesRows& KentMoveRows();
const species::HarnessRow& KentMoveHarness();

ZEVO_SPECIES_PAIR(Kent, KentMove, ZEVO_KENT_FIELDS)
