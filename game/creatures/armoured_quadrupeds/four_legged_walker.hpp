#pragma once
// The four-legged walkers' plan (content/bodies/four_legged_walker.json): the bones its classes name
// and what every AI class of the plan starts from. The feet are placed by the Quad plan: the hind
// legs from the hips to the ankle, the forelegs from the shoulder to the wrist, each wrist and ankle
// with the child of a child that the placement measures.

#include <initializer_list>
#include <string_view>
#include <vector>

#include "game/creatures/large_bipeds/player_harness.hpp"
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

// The parts of a state chain in order, as one chain.
std::vector<ChainRow> JoinedChain(std::initializer_list<std::vector<ChainRow>> parts);
// The two-set layout's stances and deaths: "Idle1A" and "Idle2A" held, "Die1" and "Die2" held with
// their growl at 2 and the fall at 12 and 10 (silent once dead); and getting up, "Die1-" and "Die2-",
// growling at 3 and alive again.
const std::vector<ChainRow>& TwoSetStandingAndDeathRows();
const std::vector<ChainRow>& TwoSetGettingUpRows();
// The eating, sitting and sleeping rows the plan's families share ("EatA", "EatB", "EatC", "ToSit",
// "SitIdle", "Sleep"; their states are in no other row, so where they stand in a chain does not
// matter). A family adds its own "SitGrowl".
const std::vector<ChainRow>& FourLeggedEatingRows();

// The plan's bends in order: spine by (0, 0, spineX); neck and head by (headY, headY x headX /
// Yaw_Max, headX); the family's tail turns; its steps before the legs (a relaxed roll); hips and
// the right foreleg by (-roll, 0, 0), the left foreleg's lower bone by (0, roll, 0); the head's
// recoil while alive.
std::vector<BendTurn> FourLeggedWalkerBends(std::initializer_list<BendTurn> tail,
                                            std::initializer_list<BendTurn> beforeLegs = {});

// A player class's harness row: standard, 0.2 off the ground, the slow factor everywhere but a full
// run, backward runs at half; `fillsSource`: the creation step takes the object's own audio sources
// when none are set.
HarnessRow FourLeggedHarness(std::string_view locomotion, std::string_view run, CameraGate gate, float slow,
                             bool fillsSource);

}  // namespace species
