#pragma once
// The Ouranosaurus: `Oura` (AI) and, with the player harness, `OuraMove`; the Iguanodon's chain and sounds over its own
// voice, with a neck that twists by the look-at's turn (its template needs a non-zero Yaw_Max).

#include <vector>

#include "game/creatures/rearing_quadrupeds/ornithopod_rearer.hpp"

#define ZEVO_OURA_FIELDS(BONE, CLIP) ZEVO_ORNITHOPOD3_FIELDS(BONE, CLIP, Oura)

const std::vector<species::SoundRow>& OuraSounds();
const std::vector<species::ChainRow>& OuraChain();
const std::vector<species::BendTurn>& OuraBends();
const species::SpeciesRows& OuraRows();
const species::SpeciesRows& OuraMoveRows();
const species::HarnessRow& OuraMoveHarness();

ZEVO_SPECIES_PAIR(Oura, OuraMove, ZEVO_OURA_FIELDS)
