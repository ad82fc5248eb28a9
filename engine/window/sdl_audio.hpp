#pragma once
// Audio out through SDL: the engine's voices mixed into the default output device.
//
// The engine keeps each voice's timeline and says what starts, changes and stops; this backend
// plays the clips' samples meanwhile: resampled to the device rate with linear interpolation, at the
// voice's pitch (negative plays backwards), times volume and gain, looping when asked. Clips without
// samples play silence for their length. The device's thread only reads and advances the voices,
// so nothing is freed there: a voice that ran out stays silent until the engine stops it.

#include <SDL2/SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_backend.hpp"

namespace engine {

class SdlAudioBackend : public AudioBackend {
 public:
  // The default output device, playing; null (with the reason) when there is none. Needs SDL's
  // audio subsystem initialised.
  static std::unique_ptr<SdlAudioBackend> open(std::string* error = nullptr);
  // A mixer with no device, for code that calls mix() itself.
  SdlAudioBackend(int sample_rate, int channels);
  ~SdlAudioBackend() override;
  SdlAudioBackend(const SdlAudioBackend&) = delete;
  SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

  void start(VoiceId id, const VoiceStart& voice) override;
  void update(VoiceId id, const VoiceParams& params) override;
  void set_paused(VoiceId id, bool paused) override;
  void stop(VoiceId id, bool ended) override;

  // Writes `frames` frames of interleaved output (channels() floats each), clipped to -1..1.
  void mix(float* out, int frames);

  int sample_rate() const { return rate_; }
  int channels() const { return channels_; }
  std::size_t voice_count() const;
  bool has_device() const { return device_ != 0; }

 private:
  struct Voice {
    VoiceId id = 0;
    std::shared_ptr<const AudioClip> clip;
    double position = 0.0;  // in clip frames
    float pitch = 1.0f;
    float level = 1.0f;  // volume x gain
    bool loop = false;
    bool paused = false;
  };
  static void callback(void* self, Uint8* stream, int len);
  Voice* find(VoiceId id);
  void lock() const;
  void unlock() const;

  SDL_AudioDeviceID device_ = 0;
  int rate_ = 48000;
  int channels_ = 2;
  std::vector<Voice> voices_;
};

}  // namespace engine
