#pragma once
// What the tail-swinging quadrupeds share (Kentrosaurus, Ankylosaurus, Stegosaurus): the two-set state
// chain with the tail strikes, the sound table, the bends and the clip fields. During a strike the
// animal stands (its spine straightened as for a standing animal) and the two swings turn the whole
// body 5 degrees a physics step.

#include <array>
#include <string_view>
#include <vector>

#include "game/creatures/armoured_quadrupeds/four_legged_walker.hpp"
#include "game/creatures/large_bipeds/player_harness.hpp"

// A species' fields: the plan's bones, the family's clips and its voice clips (VOICES: a list of
// CLIP(name) calls).
#define ZEVO_TAIL_SWING_QUAD_FIELDS(BONE, CLIP, VOICES)                                                         \
  ZEVO_FOUR_LEGGED_WALKER_BONES(BONE)                                                                           \
  CLIP(Waterflush)                                                                                              \
  CLIP(Hit_jaw) CLIP(Hit_head) CLIP(Hit_tail) CLIP(Medstep) CLIP(Medsplash) CLIP(Idleherb) CLIP(Sniff1) CLIP(Chew) \
      CLIP(Largestep) CLIP(Largesplash) VOICES(CLIP)

namespace species {

// Where a member differs from the family.
struct TailSwingTraits {
  std::vector<std::string_view> voice;  // the voice clip fields (growl and pain)
  float feetOffsetPerSize;
  bool growlStrikes = false;   // "AtkGrowl" also strikes: OnAttack, then "Hit" at slot 7 after its growl
  bool diePitchOnVoice = false;  // the "Die" thud plays on the body with its pitch set on the voice
  bool relaxesRoll = false;    // after animation the lean relaxes by Ang_T before the leg bends
  bool playerHolds = false;    // the player class holds (a zero push) in the strike states too
};

// The family's sound table; `groundStep`: the volume of the ground "Step".
std::vector<SoundRow> TailSwingSounds(const TailSwingTraits& t, ClipChoice groundStep = {"Medstep", 0.25f, 0.5f});
// The chain: walking 15, running 60 (the run lean), backing off 15, sideways 8, held in idles, deaths
// and strikes; the swings "AtkB-" and "AtkB+" turn the body -5 and 5 degrees a step below nt 0.9.
std::vector<ChainRow> TailSwingChain(const TailSwingTraits& t);
// The plan's bends with the tail by (spineY, spineY x spineX / Yaw_Max, -spineX) and, where the
// member relaxes its lean, that step before the legs.
std::vector<BendTurn> TailSwingBends(const TailSwingTraits& t);

// An AI class's rows: "Idle" values 1, 2, 3, 0, 4, 5, 6, head turn 40, the member's chain, sounds,
// bends and feet offset, pain from its voice clips; "Delta" written and OnTailAttack cleared each step.
SpeciesRows TailSwingRows(std::string_view prefix, const TailSwingTraits& t, const std::vector<ChainRow>* chain,
                          const std::vector<SoundRow>* sounds, const std::vector<BendTurn>* bends);

// The twelve locomotion states of the player classes and their running states.
inline constexpr std::string_view kTailSwingWalkerStates =
    "Step1 Step1- Step2 Step2- Strafe1- Strafe1+ Strafe2- Strafe2+ Walk Run WalkGrowl RunGrowl";
inline constexpr std::string_view kTailSwingRunStates = "Run RunGrowl";

}  // namespace species
