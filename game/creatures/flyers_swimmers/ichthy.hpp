#pragma once
// The Ichthyosaurus (`Ichthy`, `IchthyMove`) and the Onchopristis (`Oncho`, AI only): the Mosasaurus's
// skeleton without its voice (the player's Ichthyosaurus has two growls); the root also yaws with the roll.

#include <vector>

#include "game/creatures/flyers_swimmers/mosa.hpp"

#define ZEVO_ICHTHY_FIELDS(BONE, CLIP) ZEVO_MOSA_BONES(BONE) ZEVO_FIN_CLIPS(CLIP, Largesplash)
#define ZEVO_ICHTHY_MOVE_FIELDS(BONE, CLIP) ZEVO_ICHTHY_FIELDS(BONE, CLIP) CLIP(Ichthy1) CLIP(Ichthy2)

const fin::FinRow& IchthyFin();
const fin::FinRow& OnchoFin();
const species::SpeciesRows& IchthyRows();
const species::SpeciesRows& IchthyMoveRows();
const species::HarnessRow& IchthyMoveHarness();
const species::SpeciesRows& OnchoRows();

ZEVO_FIN_AI_CLASS(Ichthy, IchthyFin, ZEVO_ICHTHY_FIELDS)
ZEVO_FIN_PLAYER_CLASS(IchthyMove, IchthyFin, ZEVO_ICHTHY_MOVE_FIELDS)
ZEVO_FIN_AI_CLASS(Oncho, OnchoFin, ZEVO_ICHTHY_FIELDS)
