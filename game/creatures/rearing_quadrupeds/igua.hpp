#pragma once
// The Iguanodon: `Igua` (AI) and, with the player harness, `IguaMove`; the telling ornithopod rearer: three voice
// clips, a run lean at the body's turn rate and a neck that nods most at the head.

#include <vector>

#include "game/creatures/rearing_quadrupeds/ornithopod_rearer.hpp"

#define ZEVO_IGUA_FIELDS(BONE, CLIP) ZEVO_ORNITHOPOD3_FIELDS(BONE, CLIP, Igua)

const std::vector<species::SoundRow>& IguaSounds();
const std::vector<species::ChainRow>& IguaChain();
const std::vector<species::BendTurn>& IguaBends();
const species::SpeciesRows& IguaRows();
const species::SpeciesRows& IguaMoveRows();
const species::HarnessRow& IguaMoveHarness();

ZEVO_SPECIES_PAIR(Igua, IguaMove, ZEVO_IGUA_FIELDS)
