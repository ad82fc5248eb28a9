#pragma once
// The idle sounds of a display animal (a model with an animator and no AI or body, as in a menu
// scene), cued on the frame slots of its idle animations.

#include "engine/animation/animator.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/handle.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/component.hpp"

class ZevoIdle : public engine::Component {
  ZEVO_COMPONENT(ZevoIdle, engine::Component)
  static void describe(engine::TypeBuilder<ZevoIdle>& t);

  engine::Handle<engine::AudioSource> AudioSet;
  engine::AssetRef<engine::AudioClip> Sniff1, Sound1, Sound2, Sound3, Sound4;
  engine::AssetRef<engine::AudioClip> Idleherb, Chew;  // carried by the model, never played
  engine::Handle<engine::Animator> anm;
  engine::StateInfo CurrAnm;
  float currframe = 0.0f;  // the frame slot of the current loop, 0..15
  float lastframe = -1.0f;  // the slot a sound last played at

  void on_frame() override;
  void on_fixed_step() override;

 private:
  // Plays `clip` at `volume` once when the loop reaches `slot`.
  void Cue(float slot, const engine::AssetRef<engine::AudioClip>& clip, float volume);
};
