#pragma once
// The Dimorphodon: `Dimo` (AI) and, with the harness's flyer form, `DimoMove`; the small long-tailed one: half the flight push, no wind loop, a death that keeps its speed.

#include <vector>

#include "game/creatures/flyers_swimmers/flyer.hpp"

#define ZEVO_DIMO_FIELDS(BONE, CLIP)                                              \
  BONE(Root) BONE(Neck0) BONE(Neck1) BONE(Neck2) BONE(Neck3) BONE(Tail0) BONE(Tail1) BONE(Tail2) BONE(Tail3) BONE(Tail4) BONE(Tail5) ZEVO_FLYER_LIMB_BONES(BONE) ZEVO_FLYER_COMMON_CLIPS(CLIP) \
      CLIP(Smallstep) CLIP(Smallsplash) CLIP(Idlecarn) CLIP(Bite) CLIP(Sniff2) CLIP(Swallow) CLIP(Medstep) CLIP(Medsplash) CLIP(Dimo1) CLIP(Dimo2) CLIP(Dimo3)

// The member's tables, rows and harness row.
const species::FlyerSpecies& DimoSpecies();
species::FlyerClassRows DimoClassRows();
species::FlyerClassRows DimoMoveClassRows();
const species::HarnessRow& DimoMoveHarness();

ZEVO_FLYER_PAIR(Dimo, DimoMove, ZEVO_DIMO_FIELDS)
