#pragma once
// The Quetzalcoatlus: `Quet` (AI) and, with the harness's flyer form, `QuetMove`; the largest, whose outer wings also twist with the roll.

#include <vector>

#include "game/creatures/flyers_swimmers/flyer.hpp"

#define ZEVO_QUET_FIELDS(BONE, CLIP)                                              \
  BONE(Root) BONE(Neck0) BONE(Neck1) BONE(Neck2) BONE(Neck3) BONE(Neck4) BONE(Neck5) BONE(Neck6) ZEVO_FLYER_LIMB_BONES(BONE) ZEVO_FLYER_COMMON_CLIPS(CLIP) \
      CLIP(Medstep) CLIP(Medsplash) CLIP(Swallow) CLIP(Idlecarn) CLIP(Sniff2) CLIP(Bigstep) CLIP(Largesplash) CLIP(Quet1) CLIP(Quet2) CLIP(Quet3)

// The member's tables, rows and harness row.
const species::FlyerSpecies& QuetSpecies();
species::FlyerClassRows QuetClassRows();
species::FlyerClassRows QuetMoveClassRows();
const species::HarnessRow& QuetMoveHarness();

ZEVO_FLYER_PAIR(Quet, QuetMove, ZEVO_QUET_FIELDS)
