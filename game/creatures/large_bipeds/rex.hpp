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
  engine::Handle<engine::Node> Spine0, Spine1, Spine2, Neck0, Neck1, Neck2;                             \
  engine::Handle<engine::Node> Tail2, Tail3, Tail4, Tail5, Tail6;                                       \
  engine::Handle<engine::Node> Left_Hips, Right_Hips, Left_Leg, Right_Leg, Left_Foot0, Right_Foot0;     \
  engine::AssetRef<engine::AudioClip> Waterflush, Hit_jaw, Hit_head, Hit_tail;                          \
  engine::AssetRef<engine::AudioClip> Bigstep, Largesplash, Largestep, Idlecarn, Bite, Swallow, Sniff1; \
  engine::AssetRef<engine::AudioClip> Rex1, Rex2, Rex3, Rex4, Rex5;

template <class T>
void DescribeRexFields(engine::TypeBuilder<T>& t) {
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
