#pragma once
// Audio backends: what turns the engine's voices into sound. The engine keeps the timeline (a voice
// ends after clip length / |pitch| of unscaled time) and tells the backend what starts, changes and
// stops; the recording backend keeps a log for headless runs and tests, the window's backend mixes
// the clips' samples into the device.

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/handle.hpp"

namespace engine {

class AudioSource;

using VoiceId = std::uint32_t;

// What plays: volume is the source's volume times the one-shot's scale; gain is everything else
// applied on the way out (the mixer, mute, distance to the listener).
struct VoiceParams {
  float pitch = 1.0f;
  float volume = 1.0f;
  float gain = 1.0f;
};

struct VoiceStart {
  std::shared_ptr<const AudioClip> clip;
  Handle<AudioSource> source;
  VoiceParams params;
  bool loop = false;
  bool one_shot = false;
  float position = 0.0f;  // seconds into the clip
  double time = 0.0;      // game time of the play
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void start(VoiceId id, const VoiceStart& voice) = 0;
  // Pitch, volume or gain of a playing voice changed.
  virtual void update(VoiceId id, const VoiceParams& params) = 0;
  virtual void set_paused(VoiceId id, bool paused) = 0;
  // Stopped, or ended by itself (ended: it reached the end of its clip).
  virtual void stop(VoiceId id, bool ended) = 0;
  // Once per frame after the changes of the frame, for backends that batch them.
  virtual void flush() {}
};

// Keeps every play and the live state of every voice.
class RecordingAudioBackend : public AudioBackend {
 public:
  struct Play {
    VoiceId id = 0;
    std::shared_ptr<const AudioClip> clip;
    Handle<AudioSource> source;
    float pitch = 1.0f;
    float volume = 1.0f;
    float gain = 1.0f;
    double time = 0.0;
    bool one_shot = false;
    bool loop = false;
    std::string_view clip_name() const;
  };
  struct Voice {
    VoiceParams params;
    bool paused = false;
  };

  void start(VoiceId id, const VoiceStart& voice) override;
  void update(VoiceId id, const VoiceParams& params) override;
  void set_paused(VoiceId id, bool paused) override;
  void stop(VoiceId id, bool ended) override;

  // Every play in order (the oldest are dropped beyond the limit).
  const std::deque<Play>& plays() const { return plays_; }
  std::size_t count(std::string_view clip_name) const;
  void set_limit(std::size_t max_plays) { limit_ = max_plays; }
  void clear() { plays_.clear(); }
  // The voices playing now.
  const std::unordered_map<VoiceId, Voice>& voices() const { return voices_; }
  const Voice* voice(VoiceId id) const;
  std::size_t stopped_count() const { return stopped_; }
  std::size_t ended_count() const { return ended_; }

 private:
  std::deque<Play> plays_;
  std::size_t limit_ = 0;  // 0: no limit
  std::unordered_map<VoiceId, Voice> voices_;
  std::size_t stopped_ = 0;
  std::size_t ended_ = 0;
};

}  // namespace engine
