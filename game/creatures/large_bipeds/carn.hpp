#pragma once
// The Carnotaurus: `Carn` (AI) and, with the player harness, `CarnMove`. Both run the species frame on
// the rows of carn.cpp; the fields below are set by the template.

#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/scene/asset_ref.hpp"
#include "game/creatures/large_bipeds/player_harness.hpp"
#include "game/creatures/large_bipeds/species_frame.hpp"

// The bone and clip fields of the two Carnotaurus classes, declared in each (content sets a field on
// the class that declares it) and registered by DescribeCarnFields.
#define ZEVO_CARN_FIELDS                                                                                \
  ZEVO_LARGE_BIPED_BONES                                                                                \
  engine::AssetRef<engine::AudioClip> Waterflush, Hit_jaw, Hit_head, Hit_tail;                          \
  engine::AssetRef<engine::AudioClip> Bigstep, Largesplash, Largestep, Idlecarn, Bite, Swallow, Sniff1; \
  engine::AssetRef<engine::AudioClip> Carn1, Carn2, Carn3, Carn4;

template <class T>
void DescribeCarnFields(engine::TypeBuilder<T>& t) {
  DescribeLargeBipedBones(t);
  t.field("Waterflush", &T::Waterflush).field("Hit_jaw", &T::Hit_jaw);
  t.field("Hit_head", &T::Hit_head).field("Hit_tail", &T::Hit_tail);
  t.field("Bigstep", &T::Bigstep).field("Largesplash", &T::Largesplash).field("Largestep", &T::Largestep);
  t.field("Idlecarn", &T::Idlecarn).field("Bite", &T::Bite).field("Swallow", &T::Swallow);
  t.field("Sniff1", &T::Sniff1);
  t.field("Carn1", &T::Carn1).field("Carn2", &T::Carn2).field("Carn3", &T::Carn3).field("Carn4", &T::Carn4);
}

// The two-set walker chain, shared by the walking theropods (their prefix picks the states).
const std::vector<species::ChainRow>& TheropodWalkerChain();
// The spine, neck, tail, hip and head-recoil turns of the walking theropods.
const std::vector<species::BendTurn>& TheropodWalkerBends();
const std::vector<species::SoundRow>& CarnSounds();
// The AI class's row, and the player class's (head turn 30, pushed by the harness, terrain guard).
const species::SpeciesRows& CarnRows();
const species::SpeciesRows& CarnMoveRows();
const species::HarnessRow& CarnMoveHarness();

class Carn : public SpeciesFrame {
  ZEVO_COMPONENT(Carn, SpeciesFrame)
  static void describe(engine::TypeBuilder<Carn>& t) { DescribeCarnFields(t); }

  Carn() : SpeciesFrame(&CarnRows()) {}

  ZEVO_CARN_FIELDS
};

class CarnMove : public PlayerHarness {
  ZEVO_COMPONENT(CarnMove, PlayerHarness)
  static void describe(engine::TypeBuilder<CarnMove>& t) { DescribeCarnFields(t); }

  CarnMove() : PlayerHarness(&CarnMoveRows(), &CarnMoveHarness()) {}

  ZEVO_CARN_FIELDS
};
