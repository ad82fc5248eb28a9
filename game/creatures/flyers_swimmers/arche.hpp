#pragma once
// The Archelon, the sea turtle (`Arche`, `ArcheMove`): swims along its root, withdraws into its shell
// (a submerged turtle then neither swims nor pitches) and walks, bites and rests on land; the player's
// turtle walks with five times its swim push and never turns its head toward a target.

#include "game/creatures/flyers_swimmers/mosa.hpp"

#define ZEVO_ARCHE_FIELDS(BONE, CLIP) \
  BONE(Root) BONE(Neck0) BONE(Neck1) BONE(Neck2) ZEVO_FIN_CLIPS(CLIP, Medsplash) CLIP(Arche1) CLIP(Arche2) CLIP(Arche3)

const fin::FinRow& ArcheFin();
const species::SpeciesRows& ArcheRows();
const species::SpeciesRows& ArcheMoveRows();
const species::HarnessRow& ArcheMoveHarness();

ZEVO_FIN_PAIR(Arche, ArcheMove, ArcheFin, ZEVO_ARCHE_FIELDS)
