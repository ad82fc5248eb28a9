#pragma once
// What the sprawling quadrupeds share (the Dimetrodon and the Sarcosuchus): the bones their classes
// name on the four-legged walkers' body (four spine and three neck bones of it), the clips before
// their voices, the Convex foot placement without a feet offset, and the sound rows alike in both.

#include <initializer_list>
#include <string_view>
#include <vector>

#include "game/creatures/armoured_quadrupeds/four_legged_walker.hpp"

#define ZEVO_SPRAWLER_BONES(BONE)                                                                                  \
  BONE(Spine0) BONE(Spine1) BONE(Spine2) BONE(Spine3) BONE(Neck0) BONE(Neck1) BONE(Neck2) BONE(Tail0) BONE(Tail1)  \
  BONE(Tail2) BONE(Tail3) BONE(Tail4) BONE(Tail5) BONE(Tail6) BONE(Tail7) BONE(Tail8) BONE(Left_Arm0)              \
  BONE(Right_Arm0) BONE(Left_Arm1) BONE(Right_Arm1) BONE(Left_Hand) BONE(Right_Hand) BONE(Left_Hips)               \
  BONE(Right_Hips) BONE(Left_Leg) BONE(Right_Leg) BONE(Left_Foot) BONE(Right_Foot)

#define ZEVO_SPRAWLER_CLIPS(CLIP)                                                                                    \
  CLIP(Waterflush) CLIP(Hit_jaw) CLIP(Hit_head) CLIP(Hit_tail) CLIP(Medstep) CLIP(Medsplash) CLIP(Sniff2) CLIP(Bite) \
  CLIP(Swallow) CLIP(Largestep) CLIP(Largesplash) CLIP(Idlecarn)

namespace species {

// The plan's feet on the Convex placement (no feet offset), its head and hit clips, the given behaviour
// numbers and head turn.
SpeciesRows SprawlerRows(std::string_view prefix, std::array<int, 7> behaviour, HeadTurn head);

// "Sniff", "Food", "Step" and "Die" of both species, then "Bite" on the body source at the given volume.
std::vector<SoundRow> SprawlerSounds(float bite_volume, std::initializer_list<SoundRow> own);

// The gait of a member's chain: its death states, walking push (with the slot of the short steps' sound),
// running push (with the slot of the running bite), backing states and push.
struct SprawlerGait {
  std::string_view deaths;
  float walk;
  int step_slot;
  float run;
  int run_bite_slot;
  std::string_view backing;
  float back;
};

// The rows both members share on their gait: stances held, deaths (the attack call at 1, the fall at
// 12, silent once dead), walking and stepping (the steps and stepping bites only in the first 70 % of
// their state), running with the running bite, backing and sidestepping, eating, sniffing and getting
// up; then the member's own rows.
std::vector<ChainRow> SprawlerChain(const SprawlerGait& g, std::initializer_list<ChainRow> own);

// Neck and head by (0, -headY, -headX), the spine by (0, -spineY x spine_y, -spineX), the tail against
// it, the jaw's recoil (0, lastHit, 0) while alive; `first` before them all.
std::vector<BendTurn> SprawlerBends(float spine_y, std::initializer_list<BendTurn> first = {});

}  // namespace species
