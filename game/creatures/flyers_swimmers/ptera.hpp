#pragma once
// The Pteranodon: `Ptera` (AI) and, with the harness's flyer form, `PteraMove`; whose upper wings turn with the roll.

#include <vector>

#include "game/creatures/flyers_swimmers/flyer.hpp"

#define ZEVO_PTERA_FIELDS(BONE, CLIP)                                              \
  BONE(Root) BONE(Neck0) BONE(Neck1) BONE(Neck2) BONE(Neck3) BONE(Neck4) BONE(Neck5) BONE(Neck6) ZEVO_FLYER_LIMB_BONES(BONE) ZEVO_FLYER_COMMON_CLIPS(CLIP) \
      CLIP(Smallstep) CLIP(Smallsplash) CLIP(Swallow) CLIP(Idlecarn) CLIP(Bite) CLIP(Sniff2) CLIP(Bigstep) CLIP(Largesplash) CLIP(Ptera1) CLIP(Ptera2) CLIP(Ptera3)

// The member's tables, rows and harness row.
const species::FlyerSpecies& PteraSpecies();
species::FlyerClassRows PteraClassRows();
species::FlyerClassRows PteraMoveClassRows();
const species::HarnessRow& PteraMoveHarness();

ZEVO_FLYER_PAIR(Ptera, PteraMove, ZEVO_PTERA_FIELDS)
