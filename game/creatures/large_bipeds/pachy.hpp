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
  engine::Handle<engine::Node> Spine0, Spine1, Spine2, Neck0, Neck1, Neck2;                             \
  engine::Handle<engine::Node> Tail2, Tail3, Tail4, Tail5, Tail6;                                       \
  engine::Handle<engine::Node> Left_Hips, Right_Hips, Left_Leg, Right_Leg, Left_Foot0, Right_Foot0;     \
  engine::AssetRef<engine::AudioClip> Waterflush, Hit_jaw, Hit_head, Hit_tail;                          \
  engine::AssetRef<engine::AudioClip> Medstep, Medsplash, Sniff2, Chew, Idleherb;                       \
  engine::AssetRef<engine::AudioClip> Pachy1, Pachy2, Pachy3, Pachy4;

template <class T>
void DescribePachyFields(engine::TypeBuilder<T>& t) {
  t.field("Spine0", &T::Spine0).field("Spine1", &T::Spine1).field("Spine2", &T::Spine2);
  t.field("Neck0", &T::Neck0).field("Neck1", &T::Neck1).field("Neck2", &T::Neck2);
  t.field("Tail2", &T::Tail2).field("Tail3", &T::Tail3).field("Tail4", &T::Tail4);
  t.field("Tail5", &T::Tail5).field("Tail6", &T::Tail6);
  t.field("Left_Hips", &T::Left_Hips).field("Right_Hips", &T::Right_Hips);
  t.field("Left_Leg", &T::Left_Leg).field("Right_Leg", &T::Right_Leg);
  t.field("Left_Foot0", &T::Left_Foot0).field("Right_Foot0", &T::Right_Foot0);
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
