#pragma once
// The Protoceratops: `Proto` (AI) and, with the player harness, `ProtoMove`; the small horned quadruped: one-set layout
// (idles A to E, one death, backing off, the sit sequence), a lighter charge and feet set a quarter of its size deep.

#include <vector>

#include "game/creatures/armoured_quadrupeds/horned_quad.hpp"

#define ZEVO_PROTO_FIELDS(BONE, CLIP) ZEVO_HORNED_QUAD_FIELDS(BONE, CLIP, Smallstep, Proto1, Proto2, Proto3, Proto4)

const species::HornedVoice& ProtoVoice();
const std::vector<species::SoundRow>& ProtoSounds();
const std::vector<species::ChainRow>& ProtoChain();
const species::SpeciesRows& ProtoRows();
const species::SpeciesRows& ProtoMoveRows();
const species::HarnessRow& ProtoMoveHarness();

ZEVO_SPECIES_PAIR(Proto, ProtoMove, ZEVO_PROTO_FIELDS)
