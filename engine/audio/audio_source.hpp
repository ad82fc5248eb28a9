#pragma once
// Audio sources, the listener and the audio pass.
//
// A source plays its clip (play, pause, stop, loop) and any number of one-shots on top
// (play_one_shot), all at the source's pitch. A voice lasts clip length / |pitch| seconds of
// unscaled time (pitch 0 holds it); stop() ends the clip and the one-shots, and so does disabling
// the source. is_playing() is true while the clip or a one-shot plays and the source is not paused.
// Volume is the source's level (0..1); the gain on the way out is the routed mixer's, 0 when muted,
// and, as far as spatial_blend asks, a linear fade from 1 at min_distance to 0 at max_distance
// from the listener.

#include <memory>
#include <vector>

#include "engine/audio/audio_backend.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_mixer.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/world.hpp"

namespace engine {

class AudioSystem;

class AudioSource : public Component {
  ZEVO_COMPONENT(AudioSource, Component)
  static void describe(TypeBuilder<AudioSource>& t);

  // Content fields: "clip", "output" (a mixer), "volume", "pitch", "loop", "mute",
  // "play_on_enable", "spatial_blend" (0 flat, 1 fully placed), "min_distance", "max_distance".

  const std::shared_ptr<const AudioClip>& clip() const { return clip_.asset; }
  // Takes effect at the next play(); a clip already playing plays on.
  void set_clip(std::shared_ptr<const AudioClip> clip);

  // Plays the clip from its start (restarting it when it plays). Nothing without a clip; a warning
  // once when the source is disabled or its node inactive.
  void play();
  // Plays `clip` once on top of whatever plays, at volume() x volume_scale. A null clip is ignored.
  void play_one_shot(std::shared_ptr<const AudioClip> clip, float volume_scale = 1.0f);
  void stop();
  void pause();
  void unpause();
  bool is_playing() const;
  bool is_paused() const { return paused_; }
  // Seconds into the clip (0 when it does not play).
  float time() const { return main_.id ? main_.position : 0.0f; }

  float pitch() const { return pitch_; }
  void set_pitch(float p) { pitch_ = p; }
  float volume() const { return volume_; }
  void set_volume(float v) { volume_ = clamp01(v); }
  bool loop() const { return loop_; }
  void set_loop(bool on) { loop_ = on; }
  bool mute() const { return mute_; }
  void set_mute(bool on) { mute_ = on; }
  float spatial_blend() const { return spatial_blend_; }
  void set_spatial_blend(float b) { spatial_blend_ = clamp01(b); }
  float min_distance() const { return min_distance_; }
  void set_min_distance(float d) { min_distance_ = max(0.0f, d); }
  float max_distance() const { return max_distance_; }
  void set_max_distance(float d) { max_distance_ = max(0.0f, d); }
  const AudioMixer* output() const { return output_.asset.get(); }
  void set_output(std::shared_ptr<const AudioMixer> mixer);

  // The gain a voice of this source would get now (mixer, mute, distance).
  float current_gain() const;

  void on_enable() override;
  void on_disable() override;

 private:
  friend class AudioSystem;
  struct Voice {
    VoiceId id = 0;  // 0: none
    std::shared_ptr<const AudioClip> clip;
    float position = 0.0f;
    float scale = 1.0f;
    VoiceParams sent;
  };
  VoiceParams params_for(const Voice& v, float gain) const;
  bool can_play(const char* op) const;
  void start_voice(Voice& v, bool one_shot);
  void end_voice(Voice& v, bool ended);
  bool has_voices() const { return main_.id != 0 || !shots_.empty(); }

  AssetRef<AudioClip> clip_;
  AssetRef<AudioMixer> output_;
  float volume_ = 1.0f;
  float pitch_ = 1.0f;
  bool loop_ = false;
  bool mute_ = false;
  bool play_on_enable_ = false;
  float spatial_blend_ = 0.0f;
  float min_distance_ = 1.0f;
  float max_distance_ = 500.0f;

  Voice main_;
  std::vector<Voice> shots_;
  bool paused_ = false;
  bool active_ = false;  // in the audio pass's list of sources with voices
  AudioSystem* system_ = nullptr;
};

// Where the sources are heard from: the most recently enabled listener.
class AudioReceiver : public Component {
  ZEVO_COMPONENT(AudioReceiver, Component)
  void on_enable() override;
  void on_disable() override;
};

// Advances every voice by the frame's unscaled time at the start of the frame (so sounds end on
// time even when the game is paused by other means) and sends the frame's changes to the backend
// at its end. Headless worlds get the recording backend; the window installs its own.
class AudioSystem : public WorldSystem {
 public:
  AudioSystem();
  explicit AudioSystem(std::unique_ptr<AudioBackend> backend);
  ~AudioSystem() override;

  // Every playing voice stops on the old backend first.
  void set_backend(std::unique_ptr<AudioBackend> backend);
  AudioBackend& backend() { return *backend_; }
  // The backend when it is the recording one, else null.
  RecordingAudioBackend* recording() const;

  AudioReceiver* listener() const;
  std::size_t playing_source_count() const { return active_.size(); }

  void frame_begin(World& world, double dt) override;
  void frame_end(World& world) override;

 private:
  friend class AudioSource;
  friend class AudioReceiver;
  VoiceId next_voice() { return next_id_ == 0 ? ++next_id_ : next_id_++; }
  void activate(AudioSource* s);
  void deactivate(AudioSource* s);
  void advance(AudioSource& s, float dt);

  std::unique_ptr<AudioBackend> backend_;
  std::vector<AudioSource*> active_;
  std::vector<Handle<AudioReceiver>> listeners_;
  VoiceId next_id_ = 1;
};

}  // namespace engine
