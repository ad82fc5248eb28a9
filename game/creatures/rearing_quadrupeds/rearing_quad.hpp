#pragma once
// What the rearing quadrupeds share: the four-legged walkers' feet on the Quad plan and the bones
// below the neck, the herbivore clips, the sound rows both sub-families build theirs from, and the
// harness rows. They rear up on "Idle" 4, clear only OnReset and IsConstrained at the step's start
// and never write "Attack" when dead (they have no attack states).

#include <string_view>
#include <vector>

#include "game/creatures/armoured_quadrupeds/four_legged_walker.hpp"
#include "game/creatures/large_bipeds/player_harness.hpp"

// The bones after the neck (spine first, then the neck chain the sub-family names, then these).
#define ZEVO_REARING_QUAD_LIMBS(BONE)                                                                                  \
  BONE(Tail0)                                                                                                          \
  BONE(Tail1)                                                                                                          \
  BONE(Tail2) BONE(Tail3) BONE(Tail4) BONE(Tail5) BONE(Tail6) BONE(Tail7) BONE(Tail8) BONE(Left_Arm0) BONE(Right_Arm0) \
      BONE(Left_Arm1) BONE(Right_Arm1) BONE(Left_Hand) BONE(Right_Hand) BONE(Left_Hips) BONE(Right_Hips)               \
          BONE(Left_Leg) BONE(Right_Leg) BONE(Left_Foot) BONE(Right_Foot)
#define ZEVO_REARING_QUAD_SPINE(BONE) BONE(Spine0) BONE(Spine1) BONE(Spine2) BONE(Spine3) BONE(Spine4)
// The step in deep water and the three hits.
#define ZEVO_REARING_QUAD_HITS(CLIP) CLIP(Waterflush) CLIP(Hit_jaw) CLIP(Hit_head) CLIP(Hit_tail)

namespace rearing {

struct Pitch {
  float lo, hi;
};

// "Step" (StepMedium over Waterflush, the surface clip and the ground clip, volume 0.25..0.5),
// "Hit" (on or in water the splash, else the large step, at `hit_volume`) and "Die" on the steps
// source; "Growl" over the given voice clips, drawn before the pitch, on the voice source.
std::vector<species::SoundRow> BaseSounds(std::string_view surface_step, std::string_view ground_step, float hit_volume,
                                          std::initializer_list<std::string_view> growl);
// A voice-source row of one clip at pitch 1..1.25 (or `pitch`).
species::SoundRow VoiceRow(std::string_view event, std::string_view clip, float volume, Pitch pitch = {1.0f, 1.25f});

// An AI class's rows: the walker's feet with the offset per size, the behaviour numbers, rise 4,
// the head turn (maxX, t), the chain, sounds, bends and pain clips.
species::SpeciesRows Rows(std::string_view prefix, float feetOffsetPerSize, std::array<int, 7> behaviour, float maxX,
                          float t, const std::vector<species::ChainRow>* chain,
                          const std::vector<species::SoundRow>* sounds, const std::vector<species::BendTurn>* bends,
                          std::vector<std::string_view> pain);
// The player class's rows: its head turn and creation step, the terrain guard unless said otherwise.
species::SpeciesRows MoveRows(const species::SpeciesRows& ai, float maxX, species::SourceFill fill,
                              bool terrain_guard = true);

// A harness row: full speed in Run and RunGrowl, backward runs at half.
species::HarnessRow Harness(std::string_view locomotion, species::CameraGate gate, float slow, float off_ground);

}  // namespace rearing
