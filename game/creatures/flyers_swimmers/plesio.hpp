#pragma once
// The Plesiosaurus (`Plesio`, `PlesioMove`): twelve neck bones and five tail bones; stranded it pushes
// only in the middle of its crawl; the player swims also from its first idle, but not in its glide.

#include <vector>

#include "game/creatures/flyers_swimmers/mosa.hpp"

#define ZEVO_PLESIO_FIELDS(BONE, CLIP)                                                                     \
  BONE(Root) BONE(Spine0) BONE(Spine1) BONE(Spine2) BONE(Spine3) BONE(Neck0) BONE(Neck1) BONE(Neck2)       \
  BONE(Neck3) BONE(Neck4) BONE(Neck5) BONE(Neck6) BONE(Neck7) BONE(Neck8) BONE(Neck9) BONE(Neck10)         \
  BONE(Neck11) BONE(Tail0) BONE(Tail1) BONE(Tail2) BONE(Tail3) BONE(Tail4) ZEVO_FIN_CLIPS(CLIP, Largesplash) \
  CLIP(Plesio1) CLIP(Plesio2) CLIP(Plesio3)

const fin::FinRow& PlesioFin();
const species::SpeciesRows& PlesioRows();
const species::SpeciesRows& PlesioMoveRows();
const species::HarnessRow& PlesioMoveHarness();

ZEVO_FIN_PAIR(Plesio, PlesioMove, PlesioFin, ZEVO_PLESIO_FIELDS)
