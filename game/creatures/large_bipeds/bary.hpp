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
  ZEVO_LARGE_BIPED_BONES                                                                                \
  engine::AssetRef<engine::AudioClip> Waterflush, Hit_jaw, Hit_head, Hit_tail;                          \
  engine::AssetRef<engine::AudioClip> Bigstep, Largesplash, Largestep, Idlecarn, Bite, Swallow, Sniff1; \
  engine::AssetRef<engine::AudioClip> Bary1, Bary2, Bary3, Bary4;

template <class T>
void DescribeBaryFields(engine::TypeBuilder<T>& t) {
  DescribeLargeBipedBones(t);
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
