#pragma once
// The Argentinosaurus: `Arge` (AI) and, with the player harness, `ArgeMove`; the telling long-necked rearer: its
// sitting and sleeping states hold OnReset too, the neck nods in its middle and twists near the head, and its feet sink
// a tenth of its size.

#include <vector>

#include "game/creatures/rearing_quadrupeds/sauropod_rearer.hpp"

#define ZEVO_ARGE_FIELDS(BONE, CLIP) ZEVO_SAUROPOD_FIELDS(BONE, CLIP, Arge)

const std::vector<species::SoundRow>& ArgeSounds();
const std::vector<species::ChainRow>& ArgeChain();
const std::vector<species::BendTurn>& ArgeBends();
const species::SpeciesRows& ArgeRows();
const species::SpeciesRows& ArgeMoveRows();
const species::HarnessRow& ArgeMoveHarness();

ZEVO_SPECIES_PAIR(Arge, ArgeMove, ZEVO_ARGE_FIELDS)
