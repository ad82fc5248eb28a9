#pragma once
// The Parasaurolophus: `Para` (AI) and, with the player harness, `ParaMove`; the ornithopod rearer that calls ("Call",
// its last two voice clips) where the Iguanodon growls, leans into its run by a tenth and comes down from rearing with
// OnReset.

#include <vector>

#include "game/creatures/rearing_quadrupeds/ornithopod_rearer.hpp"

#define ZEVO_PARA_FIELDS(BONE, CLIP) ZEVO_ORNITHOPOD4_FIELDS(BONE, CLIP, Para)

const std::vector<species::SoundRow>& ParaSounds();
const std::vector<species::ChainRow>& ParaChain();
const std::vector<species::BendTurn>& ParaBends();
const species::SpeciesRows& ParaRows();
const species::SpeciesRows& ParaMoveRows();
const species::HarnessRow& ParaMoveHarness();

ZEVO_SPECIES_PAIR(Para, ParaMove, ZEVO_PARA_FIELDS)
