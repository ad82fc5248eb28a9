#pragma once
// The four-legged walkers' plan (content/bodies/four_legged_walker.json): the bones its classes name
// and what every AI class of the plan starts from. The feet are placed by the Quad plan: the hind
// legs from the hips to the ankle, the forelegs from the shoulder to the wrist, each wrist and ankle
// with the child of a child that the placement measures.

#include <string_view>
#include <vector>

#include "game/creatures/large_bipeds/species_frame.hpp"

#define ZEVO_FOUR_LEGGED_WALKER_BONES(BONE)                                                                           \
  BONE(Spine0)                                                                                                        \
  BONE(Spine1) BONE(Spine2) BONE(Spine3) BONE(Spine4) BONE(Neck0) BONE(Neck1) BONE(Neck2) BONE(Neck3) BONE(Tail0)     \
      BONE(Tail1) BONE(Tail2) BONE(Tail3) BONE(Tail4) BONE(Tail5) BONE(Tail6) BONE(Tail7) BONE(Tail8) BONE(Left_Arm0) \
          BONE(Right_Arm0) BONE(Left_Arm1) BONE(Right_Arm1) BONE(Left_Hand) BONE(Right_Hand) BONE(Left_Hips)          \
              BONE(Right_Hips) BONE(Left_Leg) BONE(Right_Leg) BONE(Left_Foot) BONE(Right_Foot)

namespace species {

// The plan's feet (hind legs, then forelegs), head bone, hit clips and medium on the Quad plan, with
// the given feet offset per unit of size. A species adds its behaviour numbers, head turn, chain,
// sounds, bends and pain clips.
SpeciesRows FourLeggedWalkerRows(std::string_view prefix, float feetOffsetPerSize);

// The two-set layout's death rows: Die1 (the death sound at 12) and Die2 (at 10) hold OnReset and
// turn the body without a push, sounding only while the animal is not dead yet.
const std::vector<ChainRow>& TwoSetDeathRows();
// Die1- and Die2-: a growl at 3, then IsDead is cleared (the animal gets up).
const ChainRow& TwoSetGetUpRow();

}  // namespace species
