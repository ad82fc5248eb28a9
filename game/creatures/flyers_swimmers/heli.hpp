#pragma once
// The fishes on one skeleton (root, eight spine bones, nine tail bones): the Helicoprion (`Heli`,
// `HeliMove`), the Leedsichthys (`Leed`, `LeedMove`), the Xenacanthus (`Xena`, AI only) and the
// Dunkleosteus (`Dunk`, `DunkMove`, which swims along its head and bites in rhythm).

#include <vector>

#include "game/creatures/flyers_swimmers/mosa.hpp"

#define ZEVO_FISH_BONES(BONE)                                                                              \
  BONE(Root) BONE(Spine0) BONE(Spine1) BONE(Spine2) BONE(Spine3) BONE(Spine4) BONE(Spine5) BONE(Spine6)    \
  BONE(Spine7) BONE(Tail0) BONE(Tail1) BONE(Tail2) BONE(Tail3) BONE(Tail4) BONE(Tail5) BONE(Tail6)         \
  BONE(Tail7) BONE(Tail8)
#define ZEVO_HELI_FIELDS(BONE, CLIP) ZEVO_FISH_BONES(BONE) ZEVO_FIN_CLIPS(CLIP, Smallsplash)
#define ZEVO_HELI_MOVE_FIELDS(BONE, CLIP) ZEVO_HELI_FIELDS(BONE, CLIP) CLIP(Heli1) CLIP(Heli2)
#define ZEVO_LEED_FIELDS(BONE, CLIP) ZEVO_FISH_BONES(BONE) ZEVO_FIN_CLIPS(CLIP, Largesplash)
#define ZEVO_LEED_MOVE_FIELDS(BONE, CLIP) ZEVO_LEED_FIELDS(BONE, CLIP) CLIP(Leed1)

// The player fishes' swim states and full-speed states.
inline constexpr std::string_view kFishSwimStates = "Swim- Swim SwimAtk SwimFast SwimFastAtk";
inline constexpr std::string_view kFishFastStates = "SwimFast SwimFastAtk";

// The root's pitch, the spine and head, the tail and the jaw of this skeleton.
const std::vector<species::BendTurn>& FishBends();

const fin::FinRow& HeliFin();
const fin::FinRow& LeedFin();
const fin::FinRow& XenaFin();
const fin::FinRow& DunkFin();
const species::SpeciesRows& HeliRows();
const species::SpeciesRows& HeliMoveRows();
const species::HarnessRow& HeliMoveHarness();
const species::SpeciesRows& LeedRows();
const species::SpeciesRows& LeedMoveRows();
const species::HarnessRow& LeedMoveHarness();
const species::SpeciesRows& XenaRows();
const species::SpeciesRows& DunkRows();
const species::SpeciesRows& DunkMoveRows();
const species::HarnessRow& DunkMoveHarness();

ZEVO_FIN_AI_CLASS(Heli, HeliFin, ZEVO_HELI_FIELDS)
ZEVO_FIN_PLAYER_CLASS(HeliMove, HeliFin, ZEVO_HELI_MOVE_FIELDS)
ZEVO_FIN_AI_CLASS(Leed, LeedFin, ZEVO_LEED_FIELDS)
ZEVO_FIN_PLAYER_CLASS(LeedMove, LeedFin, ZEVO_LEED_MOVE_FIELDS)
ZEVO_FIN_AI_CLASS(Xena, XenaFin, ZEVO_HELI_FIELDS)
ZEVO_FIN_PAIR(Dunk, DunkMove, DunkFin, ZEVO_LEED_FIELDS)
