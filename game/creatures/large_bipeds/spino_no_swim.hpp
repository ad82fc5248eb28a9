#pragma once
// The walking Spinosaurus, AI class `Spino_NoSwim`: a walking theropod on the shared walker chain and
// bends under the "Spino|" prefix, with its own voice and a quiet swallow.

#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/scene/asset_ref.hpp"
#include "game/creatures/large_bipeds/species_frame.hpp"

#define ZEVO_SPINO_NOSWIM_FIELDS                                                                        \
  engine::Handle<engine::Node> Spine0, Spine1, Spine2, Neck0, Neck1, Neck2;                             \
  engine::Handle<engine::Node> Tail2, Tail3, Tail4, Tail5, Tail6;                                       \
  engine::Handle<engine::Node> Left_Hips, Right_Hips, Left_Leg, Right_Leg, Left_Foot0, Right_Foot0;     \
  engine::AssetRef<engine::AudioClip> Waterflush, Hit_jaw, Hit_head, Hit_tail;                          \
  engine::AssetRef<engine::AudioClip> Bigstep, Largesplash, Largestep, Idlecarn, Bite, Swallow, Sniff1; \
  engine::AssetRef<engine::AudioClip> Spino1, Spino2, Spino3, Spino4;

template <class T>
void DescribeSpinoNoSwimFields(engine::TypeBuilder<T>& t) {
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
  t.field("Spino1", &T::Spino1).field("Spino2", &T::Spino2).field("Spino3", &T::Spino3);
  t.field("Spino4", &T::Spino4);
}

const std::vector<species::SoundRow>& SpinoNoSwimSounds();
const species::SpeciesRows& SpinoNoSwimRows();

class Spino_NoSwim : public SpeciesFrame {
  ZEVO_COMPONENT(Spino_NoSwim, SpeciesFrame)
  static void describe(engine::TypeBuilder<Spino_NoSwim>& t) { DescribeSpinoNoSwimFields(t); }

  Spino_NoSwim() : SpeciesFrame(&SpinoNoSwimRows()) {}

  ZEVO_SPINO_NOSWIM_FIELDS
};
