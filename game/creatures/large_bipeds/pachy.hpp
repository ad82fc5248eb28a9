#pragma once
// The Pachycephalosaurus: `Pachy` (AI) and, with the player harness, `PachyMove`. The one head-butting
// biped and the first herbivore: one-set state layout, a standing and a running head-butt, chewing
// instead of swallowing, and a neck that twists by headY x headX / Yaw_Max while it turns.

#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/scene/asset_ref.hpp"
#include "game/creatures/large_bipeds/player_harness.hpp"
#include "game/creatures/large_bipeds/species_frame.hpp"

#define ZEVO_PACHY_FIELDS                                                                               \
  ZEVO_LARGE_BIPED_BONES                                                                                \
  engine::AssetRef<engine::AudioClip> Waterflush, Hit_jaw, Hit_head, Hit_tail;                          \
  engine::AssetRef<engine::AudioClip> Medstep, Medsplash, Sniff2, Chew, Idleherb;                       \
  engine::AssetRef<engine::AudioClip> Pachy1, Pachy2, Pachy3, Pachy4;

template <class T>
void DescribePachyFields(engine::TypeBuilder<T>& t) {
  DescribeLargeBipedBones(t);
  t.field("Waterflush", &T::Waterflush).field("Hit_jaw", &T::Hit_jaw);
  t.field("Hit_head", &T::Hit_head).field("Hit_tail", &T::Hit_tail);
  t.field("Medstep", &T::Medstep).field("Medsplash", &T::Medsplash).field("Sniff2", &T::Sniff2);
  t.field("Chew", &T::Chew).field("Idleherb", &T::Idleherb);
  t.field("Pachy1", &T::Pachy1).field("Pachy2", &T::Pachy2).field("Pachy3", &T::Pachy3);
  t.field("Pachy4", &T::Pachy4);
}

// The one-set chain; the player's differs only in the slot of the running growl (2, not 1).
const std::vector<species::ChainRow>& PachyChain();
const std::vector<species::ChainRow>& PachyMoveChain();
const std::vector<species::SoundRow>& PachySounds();
// Euler turns: spine (x, z), neck and head with the twist, tail (z), hips (x), head recoil (-x).
const std::vector<species::BendTurn>& PachyBends();
const species::SpeciesRows& PachyRows();
const species::SpeciesRows& PachyMoveRows();
const species::HarnessRow& PachyMoveHarness();

class Pachy : public SpeciesFrame {
  ZEVO_COMPONENT(Pachy, SpeciesFrame)
  static void describe(engine::TypeBuilder<Pachy>& t) { DescribePachyFields(t); }

  Pachy() : SpeciesFrame(&PachyRows()) {}

  ZEVO_PACHY_FIELDS
};

class PachyMove : public PlayerHarness {
  ZEVO_COMPONENT(PachyMove, PlayerHarness)
  static void describe(engine::TypeBuilder<PachyMove>& t) { DescribePachyFields(t); }

  PachyMove() : PlayerHarness(&PachyMoveRows(), &PachyMoveHarness()) {}

  ZEVO_PACHY_FIELDS
};
