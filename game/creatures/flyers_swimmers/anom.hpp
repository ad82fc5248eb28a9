#pragma once
// The Anomalocaris (`Anom`, AI only): strafes, swims in bursts (pushed forward through the first part
// of each burst while submerged), yaws its root with the roll and recoils its mouth sideways.

#include "game/creatures/flyers_swimmers/mosa.hpp"

#define ZEVO_ANOM_FIELDS(BONE, CLIP)                                                                      \
  BONE(Root) BONE(Spine0) BONE(Spine1) BONE(Spine2) BONE(Spine3) BONE(Spine4) BONE(Neck0) BONE(Neck1)     \
  BONE(Neck2) BONE(Tail0) BONE(Tail1) BONE(Tail2) BONE(Tail3) BONE(Tail4) BONE(Tail5) BONE(Tail6)         \
  BONE(Tail7) BONE(Tail8) ZEVO_FIN_CLIPS(CLIP, MedSplash)

const fin::FinRow& AnomFin();
const species::SpeciesRows& AnomRows();

ZEVO_FIN_AI_CLASS(Anom, AnomFin, ZEVO_ANOM_FIELDS)
