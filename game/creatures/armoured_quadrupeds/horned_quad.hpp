#pragma once
// What the horned quadrupeds share (Styracosaurus, Triceratops, Protoceratops): the two-set and the
// one-set state chains, the sound table, the bends and the clip fields. They attack standing, stepping
// and in a running charge; the run rows ease the hip roll toward the spine's turn before their push.

#include <array>
#include <string_view>
#include <vector>

#include "game/creatures/armoured_quadrupeds/four_legged_walker.hpp"
#include "game/creatures/large_bipeds/player_harness.hpp"

// The clips of the sub-family after the foot step clip (Medstep, or Smallstep for the small one).
#define ZEVO_HORNED_QUAD_CLIPS(CLIP) \
  CLIP(Medsplash) CLIP(Sniff2) CLIP(Chew) CLIP(Slip) CLIP(Largestep) CLIP(Largesplash) CLIP(Idleherb)

// A species' fields: the plan's bones, the deep-water step and hit clips, its foot step clip, the
// sub-family's clips and four voice clips.
#define ZEVO_HORNED_QUAD_FIELDS(BONE, CLIP, STEP, V1, V2, V3, V4)                                                \
  ZEVO_FOUR_LEGGED_WALKER_BONES(BONE)                                                                            \
  CLIP(Waterflush)                                                                                               \
  CLIP(Hit_jaw) CLIP(Hit_head) CLIP(Hit_tail) CLIP(STEP) ZEVO_HORNED_QUAD_CLIPS(CLIP) CLIP(V1) CLIP(V2) CLIP(V3) \
      CLIP(V4)

namespace species {

// Where a member's sound table differs: its pitches (random between the bounds), the foot step clip
// and the fall.
struct HornedVoice {
  struct Pitch {
    float lo, hi;
  };
  std::array<std::string_view, 4> voice;  // the voice clip fields
  std::string_view step;                  // the foot step clip on the ground
  Pitch chew, repose, sniff, step_pitch, slip, die;
  ClipChoice die_water, die_land;
};

std::vector<SoundRow> HornedQuadSounds(const HornedVoice& v);
// The two-set chain with the walking push (Styracosaurus 15, Triceratops 18); pushes of 100 running,
// 10 backward, 8 sideways.
std::vector<ChainRow> HornedTwoSetChain(float walkForce);
// The one-set chain (walking and backing off 15, running 80, sideways 8).
const std::vector<ChainRow>& HornedOneSetChain();
// Spine and tail by spineX, neck and head by (headY, headY x headX / Yaw_Max, headX), hips and the
// right foreleg by -roll, the left foreleg's lower bone by roll, the head's recoil.
const std::vector<BendTurn>& HornedQuadBends();

// An AI class's rows on the plan: "Idle" values 1..7, head turn 55, the given chain, sounds and feet
// offset, pain from the four voice clips.
SpeciesRows HornedQuadRows(std::string_view prefix, float feetOffsetPerSize, const std::vector<ChainRow>* chain,
                           const std::vector<SoundRow>* sounds, const HornedVoice& v);
// The player class's rows from its AI class's, with its head turn.
SpeciesRows HornedQuadMoveRows(const SpeciesRows& ai, float maxX);

// The locomotion states of the two-set player classes, and their full-speed states (the one-set's too).
inline constexpr std::string_view kHornedTwoSetWalkerStates =
    "Step1 Step1- Step2 Step2- StepAtk1 StepAtk2 Strafe1+ Strafe1- Strafe2+ Strafe2- Walk WalkGrowl Run RunGrowl "
    "RunAtk1 RunAtk2";
inline constexpr std::string_view kHornedOneSetWalkerStates =
    "Strafe+ Strafe- Walk- WalkGrowl- Walk WalkGrowl Run RunGrowl RunAtk1 RunAtk2";
inline constexpr std::string_view kHornedRunStates = "Run RunGrowl RunAtk1 RunAtk2";

// A player class's harness row: standard (the object's own audio sources when none are set), 0.2 off
// the ground, the slow factor everywhere but a full run, backward runs at half.
HarnessRow HornedHarness(std::string_view locomotion, CameraGate gate, float slow);

}  // namespace species
