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
  engine::Handle<engine::Node> Spine0, Spine1, Spine2, Neck0, Neck1, Neck2;                             \
  engine::Handle<engine::Node> Tail2, Tail3, Tail4, Tail5, Tail6;                                       \
  engine::Handle<engine::Node> Left_Hips, Right_Hips, Left_Leg, Right_Leg, Left_Foot0, Right_Foot0;     \
  engine::AssetRef<engine::AudioClip> Waterflush, Hit_jaw, Hit_head, Hit_tail;                          \
  engine::AssetRef<engine::AudioClip> Bigstep, Largesplash, Largestep, Idlecarn, Bite, Swallow, Sniff1; \
  engine::AssetRef<engine::AudioClip> Carn1, Carn2, Carn3, Carn4;

template <class T>
void DescribeCarnFields(engine::TypeBuilder<T>& t) {
  t.field("Spine0", &T::Spine0).field("Spine1", &T::Spine1).field("Spine2", &T::Spine2);
  t.field("Neck0", &T::Neck0).field("Neck1", &T::Neck1).field("Neck2", &T::Neck2);
  t.field("Tail2", &T::Tail2).field("Tail3", &T::Tail3).field("Tail4", &T::Tail4);
  t.field("Tail5", &T::Tail5).field("Tail6", &T::Tail6);
  t.field("Left_Hips", &T::Left_Hips).field("Right_Hips", &T::Right_Hips);
  t.field("Left_Leg", &T::Left_Leg).field("Right_Leg", &T::Right_Leg);
  t.field("Left_Foot0", &T::Left_Foot0).field("Right_Foot0", &T::Right_Foot0);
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
