#pragma once
// The walking Spinosaurus, AI class `Spino_NoSwim`: a walking theropod on the shared walker chain and
// bends under the "Spino|" prefix, with its own voice and a quiet swallow.

#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/scene/asset_ref.hpp"
#include "game/creatures/large_bipeds/species_frame.hpp"

#define ZEVO_SPINO_NOSWIM_FIELDS                                                                        \
  ZEVO_LARGE_BIPED_BONES                                                                                \
  engine::AssetRef<engine::AudioClip> Waterflush, Hit_jaw, Hit_head, Hit_tail;                          \
  engine::AssetRef<engine::AudioClip> Bigstep, Largesplash, Largestep, Idlecarn, Bite, Swallow, Sniff1; \
  engine::AssetRef<engine::AudioClip> Spino1, Spino2, Spino3, Spino4;

template <class T>
void DescribeSpinoNoSwimFields(engine::TypeBuilder<T>& t) {
  DescribeLargeBipedBones(t);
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
