#pragma once
// The Tyrannosaurus: `Rex` (AI) and, with the player harness, `RexMove`. A walking theropod on the
// shared walker bends; its chain is the walker chain with a zero-force turn in six idle states, and it
// has five voice clips.

#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/scene/asset_ref.hpp"
#include "game/creatures/large_bipeds/player_harness.hpp"
#include "game/creatures/large_bipeds/species_frame.hpp"

#define ZEVO_REX_FIELDS                                                                                \
  ZEVO_LARGE_BIPED_BONES                                                                                \
  engine::AssetRef<engine::AudioClip> Waterflush, Hit_jaw, Hit_head, Hit_tail;                          \
  engine::AssetRef<engine::AudioClip> Bigstep, Largesplash, Largestep, Idlecarn, Bite, Swallow, Sniff1; \
  engine::AssetRef<engine::AudioClip> Rex1, Rex2, Rex3, Rex4, Rex5;

template <class T>
void DescribeRexFields(engine::TypeBuilder<T>& t) {
  DescribeLargeBipedBones(t);
  t.field("Waterflush", &T::Waterflush).field("Hit_jaw", &T::Hit_jaw);
  t.field("Hit_head", &T::Hit_head).field("Hit_tail", &T::Hit_tail);
  t.field("Bigstep", &T::Bigstep).field("Largesplash", &T::Largesplash).field("Largestep", &T::Largestep);
  t.field("Idlecarn", &T::Idlecarn).field("Bite", &T::Bite).field("Swallow", &T::Swallow);
  t.field("Sniff1", &T::Sniff1);
  t.field("Rex1", &T::Rex1).field("Rex2", &T::Rex2).field("Rex3", &T::Rex3).field("Rex4", &T::Rex4);
  t.field("Rex5", &T::Rex5);
}

// The walker chain with the zero-force turn in ToIdle2A, Idle1B, Idle1C, Idle2B, Idle2C and Idle2D.
const std::vector<species::ChainRow>& RexChain();
const std::vector<species::SoundRow>& RexSounds();
const species::SpeciesRows& RexRows();
const species::SpeciesRows& RexMoveRows();
const species::HarnessRow& RexMoveHarness();

class Rex : public SpeciesFrame {
  ZEVO_COMPONENT(Rex, SpeciesFrame)
  static void describe(engine::TypeBuilder<Rex>& t) { DescribeRexFields(t); }

  Rex() : SpeciesFrame(&RexRows()) {}

  ZEVO_REX_FIELDS
};

class RexMove : public PlayerHarness {
  ZEVO_COMPONENT(RexMove, PlayerHarness)
  static void describe(engine::TypeBuilder<RexMove>& t) { DescribeRexFields(t); }

  RexMove() : PlayerHarness(&RexMoveRows(), &RexMoveHarness()) {}

  ZEVO_REX_FIELDS
};
