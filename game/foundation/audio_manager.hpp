#pragma once
// The scene's player of interface sounds and background music (AudioManager), the music zones that
// fade the sky's ambient sound out and their own music in while the player's animal is inside
// (AudioArea), and the animation-state behaviour that plays a random clip on a state (SoundBehavior).

#include <memory>
#include <string_view>
#include <vector>

#include "engine/animation/state_behaviour.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_mixer.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/handle.hpp"
#include "engine/kits/sky.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/routine.hpp"

namespace engine {
class Collider;
}  // namespace engine

class AudioManager : public engine::Component {
  ZEVO_COMPONENT(AudioManager, engine::Component)
  static void describe(engine::TypeBuilder<AudioManager>& t);

  // The current scene's manager: the one created last.
  static inline engine::Handle<AudioManager> Instance;

  engine::Handle<engine::AudioSource> AudioSound;
  engine::Handle<engine::AudioSource> AudioMusic;
  engine::AssetRef<engine::AudioMixer> MixerSound;
  engine::AssetRef<engine::AudioMixer> MixerMusic;
  engine::AssetRef<engine::AudioClip> DropItemShow;
  engine::AssetRef<engine::AudioClip> DropItemInteract;
  engine::AssetRef<engine::AudioClip> DropEquip;
  engine::AssetRef<engine::AudioClip> Gold;
  engine::AssetRef<engine::AudioClip> QuestComplete;
  engine::AssetRef<engine::AudioClip> ButtonClick;
  engine::AssetRef<engine::AudioClip> PanelShow;
  engine::AssetRef<engine::AudioClip> PanelHide;
  engine::AssetRef<engine::AudioClip> PlayerRevival;
  engine::AssetRef<engine::AudioClip> PlayerLevelUp;

  void on_create() override;
  void on_start() override;
  void on_disable() override;
  void on_destroy() override;

  // The mixers' "AudioValue" from the stored sound and music levels (decibels).
  void SetSoundValue();
  void SetMusicValue();

  // Once on AudioSound; a missing clip is ignored.
  void PlaySound(std::shared_ptr<const engine::AudioClip> clip);
  // An interface sound by name ("ClickButton", "Gold", "LevelUp" ...); any other name logs
  // "No This AudioClip" and plays nothing.
  void PlaySound(std::string_view clipName);

  // Music from its start on AudioMusic (a running fade stops first).
  void PlayBG(std::shared_ptr<const engine::AudioClip> bgClip);
  void UpdateBGVolume(float volume);
  // Music from a resource path; one that does not load leaves the current music playing.
  void PlayBGFromResources(std::string_view resourcePath);
  // Fades the playing music out over `duration` seconds of unscaled time, then stops it and puts the
  // volume back for the next music. Nothing while no music plays.
  void FadeOutBG(float duration);
  // The volume stays where the fade left it.
  void StopFadeOut();
  bool IsFading() const { return fadeRoutine != 0; }

  // The sky's ambient and weather sounds silent, and back (nothing without a sky).
  void MuteAmbientAudio();
  void RestoreAmbientAudio();

  // The music clip loaded from a resource path, while it plays.
  const std::shared_ptr<const engine::AudioClip>& LoadedBGClip() const { return loadedBGClip; }

 private:
  engine::Routine FadeOut(float duration);
  engine::SkySystem* Sky() const;
  engine::RoutineId fadeRoutine = 0;
  std::shared_ptr<const engine::AudioClip> loadedBGClip;
};

// A music zone: a trigger volume that reacts to the player's collider named "AudioDetect".
class AudioArea : public engine::Component {
  ZEVO_COMPONENT(AudioArea, engine::Component)
  static void describe(engine::TypeBuilder<AudioArea>& t);

  static constexpr float kStep = 0.01f;     // volume change per frame
  static constexpr double kExitDelay = 2.0;  // seconds after leaving before the fade back

  engine::AssetRef<engine::AudioClip> MusicClip;
  float BGVolume = 0.0f;
  bool Active = false;
  bool DeActive = false;
  float StartVolume = 1.0f;
  float ExitTime = 0.0f;
  bool UseHeight = false;
  float AreaHeight = 1.0f;

  void on_start() override;
  void on_trigger_enter(engine::Collider& other) override;
  void on_trigger_exit(engine::Collider& other) override;
  void on_frame() override;

 private:
  engine::SkySystem* Sky() const;
  engine::Handle<engine::SkySystem> sky_;
};

// Plays a random clip of `sounds` on the animal's audio source when its state is entered and, with
// playOnTime, once the state has passed NormalizedTime while the source is idle.
class SoundBehavior : public engine::StateBehaviour {
 public:
  ZEVO_RECORD_BASE(SoundBehavior, engine::StateBehaviour)
  static void describe(engine::TypeBuilder<SoundBehavior>& t);

  std::vector<engine::AssetRef<engine::AudioClip>> sounds;
  bool playOnEnter = true;
  bool playOnTime = false;
  float NormalizedTime = 0.5f;
  float pitch = 1.0f;

  void on_state_enter(const engine::StateContext& c) override;
  void on_state_update(const engine::StateContext& c) override;
  void PlaySound();

 private:
  engine::Handle<engine::AudioSource> source_;
};
