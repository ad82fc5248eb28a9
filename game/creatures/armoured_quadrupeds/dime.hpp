#pragma once
// The Dimetrodon: `Dime` (AI) and, with the player harness, `DimeMove`. A sprawler that bites while it
// steps, walks or runs; its stepping rows act only in the first 70 % of their state, and one of its
// growls is two calls at once.

#include <vector>

#include "game/creatures/armoured_quadrupeds/sprawler.hpp"

#define ZEVO_DIME_FIELDS(BONE, CLIP) \
  ZEVO_SPRAWLER_BONES(BONE) ZEVO_SPRAWLER_CLIPS(CLIP) CLIP(Dime1) CLIP(Dime2) CLIP(Dime3) CLIP(Dime4)

// The player's locomotion states and its full-speed ones.
inline constexpr std::string_view kDimeWalkerStates =
    "Step1 Step1- Strafe1- Strafe1+ Strafe2- Strafe2+ Step2- Step2 StepAtk2 StepAtk1 Walk WalkGrowl WalkAtk Run "
    "RunGrowl";
inline constexpr std::string_view kDimeRunStates = "Run RunGrowl";

const std::vector<species::SoundRow>& DimeSounds();
const std::vector<species::ChainRow>& DimeChain();
const species::SpeciesRows& DimeRows();
const species::SpeciesRows& DimeMoveRows();
const species::HarnessRow& DimeMoveHarness();

ZEVO_SPECIES_PAIR(Dime, DimeMove, ZEVO_DIME_FIELDS)
