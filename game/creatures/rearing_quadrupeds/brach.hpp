#pragma once
// The Brachiosaurus: `Brach` (AI) and, with the player harness, `BrachMove`; the long-necked rearer that walks and
// backs off harder, sits without OnReset, lies down through ToSleep, turns its neck near the head and sets its feet six
// tenths of its size deep.

#include <vector>

#include "game/creatures/rearing_quadrupeds/sauropod_rearer.hpp"

#define ZEVO_BRACH_FIELDS(BONE, CLIP) ZEVO_SAUROPOD_FIELDS(BONE, CLIP, Brach)

const std::vector<species::SoundRow>& BrachSounds();
const std::vector<species::ChainRow>& BrachChain();
const std::vector<species::BendTurn>& BrachBends();
const species::SpeciesRows& BrachRows();
const species::SpeciesRows& BrachMoveRows();
const species::HarnessRow& BrachMoveHarness();

ZEVO_SPECIES_PAIR(Brach, BrachMove, ZEVO_BRACH_FIELDS)
