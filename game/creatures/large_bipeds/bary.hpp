#pragma once
// The Baryonyx: `Bary` (AI) and, with the player harness, `BaryMove`. A walking theropod on the shared
// walker chain and bends; only its voice clips, its louder second attack clip and the player's head
// turn differ from the Carnotaurus.

#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/scene/asset_ref.hpp"
#include "game/creatures/large_bipeds/player_harness.hpp"
#include "game/creatures/large_bipeds/species_frame.hpp"

#define ZEVO_BARY_FIELDS                                                                                \
  engine::Handle<engine::Node> Spine0, Spine1, Spine2, Neck0, Neck1, Neck2;                             \
  engine::Handle<engine::Node> Tail2, Tail3, Tail4, Tail5, Tail6;                                       \
  engine::Handle<engine::Node> Left_Hips, Right_Hips, Left_Leg, Right_Leg, Left_Foot0, Right_Foot0;     \
  engine::AssetRef<engine::AudioClip> Waterflush, Hit_jaw, Hit_head, Hit_tail;                          \
  engine::AssetRef<engine::AudioClip> Bigstep, Largesplash, Largestep, Idlecarn, Bite, Swallow, Sniff1; \
  engine::AssetRef<engine::AudioClip> Bary1, Bary2, Bary3, Bary4;

template <class T>
void DescribeBaryFields(engine::TypeBuilder<T>& t) {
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
  t.field("Bary1", &T::Bary1).field("Bary2", &T::Bary2).field("Bary3", &T::Bary3).field("Bary4", &T::Bary4);
}

const std::vector<species::SoundRow>& BarySounds();
const species::SpeciesRows& BaryRows();
const species::SpeciesRows& BaryMoveRows();
const species::HarnessRow& BaryMoveHarness();

class Bary : public SpeciesFrame {
  ZEVO_COMPONENT(Bary, SpeciesFrame)
  static void describe(engine::TypeBuilder<Bary>& t) { DescribeBaryFields(t); }

  Bary() : SpeciesFrame(&BaryRows()) {}

  ZEVO_BARY_FIELDS
};

class BaryMove : public PlayerHarness {
  ZEVO_COMPONENT(BaryMove, PlayerHarness)
  static void describe(engine::TypeBuilder<BaryMove>& t) { DescribeBaryFields(t); }

  BaryMove() : PlayerHarness(&BaryMoveRows(), &BaryMoveHarness()) {}

  ZEVO_BARY_FIELDS
};
