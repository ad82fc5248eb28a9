/*
 * Plays clips as voices that SDL's audio thread mixes into the output device. The engine's calls
 * change the voice list under the device lock, and SDL holds that same lock while it runs
 * callback, so mix sees no half-made change. Without an open device the lock does nothing.
 */
#include "engine/window/sdl_audio.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::open(std::string* error) {
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudioBackend::callback;
  auto backend = std::make_unique<SdlAudioBackend>(want.freq, want.channels);
  want.userdata = backend.get();
  SDL_AudioSpec have{};
  // Rate and channel count may differ from the request, but the sample format may not, so mix can
  // write floats.
  const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                                    SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (dev == 0) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  // SDL opens a device paused, so the real rate and channel count are in place before the last
  // call here lets the callback run.
  backend->device_ = dev;
  backend->rate_ = have.freq;
  backend->channels_ = std::max<int>(1, have.channels);
  SDL_PauseAudioDevice(dev, 0);
  return backend;
}

SdlAudioBackend::SdlAudioBackend(int sample_rate, int channels)
    : rate_(std::max(1, sample_rate)), channels_(std::max(1, channels)) {
  voices_.reserve(64);
}

// Closing the device ends the callbacks before the voice list they read is destroyed.
SdlAudioBackend::~SdlAudioBackend() {
  if (device_) SDL_CloseAudioDevice(device_);
}

void SdlAudioBackend::lock() const {
  if (device_) SDL_LockAudioDevice(device_);
}
void SdlAudioBackend::unlock() const {
  if (device_) SDL_UnlockAudioDevice(device_);
}

// Call it with the lock held; the pointer is good only until the list changes.
SdlAudioBackend::Voice* SdlAudioBackend::find(VoiceId id) {
  for (Voice& v : voices_) {
    if (v.id == id) return &v;
  }
  return nullptr;
}

std::size_t SdlAudioBackend::voice_count() const {
  lock();
  const std::size_t n = voices_.size();
  unlock();
  return n;
}

// Prepares the voice before locking, to hold up the audio thread briefly, and replaces a voice
// that already has this id.
void SdlAudioBackend::start(VoiceId id, const VoiceStart& voice) {
  Voice v;
  v.id = id;
  v.clip = voice.clip;
  v.pitch = voice.params.pitch;
  v.level = voice.params.volume * voice.params.gain;
  v.loop = voice.loop;
  if (voice.clip) {
    const int frames = voice.clip->channels > 0
                           ? static_cast<int>(voice.clip->samples.size() / static_cast<std::size_t>(voice.clip->channels))
                           : 0;
    // Seconds become clip frames: 0.5 s at 44100 Hz is frame 22050.
    v.position = std::clamp(static_cast<double>(voice.position) * voice.clip->frequency, 0.0, static_cast<double>(frames));
    // Backwards from the end when the pitch is negative and nothing else was asked.
    if (v.pitch < 0.0f && voice.position <= 0.0f) v.position = std::max(0, frames - 1);
  }
  lock();
  if (Voice* old = find(id)) {
    *old = std::move(v);
  } else {
    voices_.push_back(std::move(v));
  }
  unlock();
}

void SdlAudioBackend::update(VoiceId id, const VoiceParams& params) {
  lock();
  if (Voice* v = find(id)) {
    v->pitch = params.pitch;
    v->level = params.volume * params.gain;
  }
  unlock();
}

void SdlAudioBackend::set_paused(VoiceId id, bool paused) {
  lock();
  if (Voice* v = find(id)) v->paused = paused;
  unlock();
}

void SdlAudioBackend::stop(VoiceId id, bool) {
  std::shared_ptr<const AudioClip> release;  // freed after the lock, on this thread
  lock();
  for (std::size_t i = 0; i < voices_.size(); ++i) {
    if (voices_[i].id != id) continue;
    release = std::move(voices_[i].clip);
    // The last voice fills the gap; order does not matter, since mixing only adds.
    voices_[i] = std::move(voices_.back());
    voices_.pop_back();
    break;
  }
  unlock();
}

void SdlAudioBackend::callback(void* self, Uint8* stream, int len) {
  auto* b = static_cast<SdlAudioBackend*>(self);
  // The length is in bytes: 8192 bytes in stereo are 8192 / 4 / 2 = 1024 frames.
  const int frames = len / static_cast<int>(sizeof(float)) / b->channels_;
  b->mix(reinterpret_cast<float*>(stream), frames);
}

void SdlAudioBackend::mix(float* out, int frames) {
  const int oc = channels_;
  std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * oc, 0.0f);
  for (Voice& v : voices_) {
    // A skipped voice keeps its position, so it goes on from there once it is audible again.
    if (v.paused || !v.clip || v.level == 0.0f || v.pitch == 0.0f) continue;
    const AudioClip& clip = *v.clip;
    const int cc = clip.channels;
    if (cc <= 0 || clip.samples.empty()) continue;
    const auto clip_frames = static_cast<long>(clip.samples.size() / static_cast<std::size_t>(cc));
    if (clip_frames <= 0) continue;
    // Clip frames per output frame: a 44100 Hz clip at pitch 1 on a 48000 Hz device moves 0.91875
    // each time. A negative pitch runs backwards.
    const double step = static_cast<double>(clip.frequency) * v.pitch / static_cast<double>(rate_);
    const float* s = clip.samples.data();
    for (int f = 0; f < frames; ++f) {
      if (v.loop) {
        v.position = std::fmod(v.position, static_cast<double>(clip_frames));
        // fmod keeps the sign, so position -0.5 in a clip of 100 frames becomes 99.5.
        if (v.position < 0.0) v.position += static_cast<double>(clip_frames);
      } else if (v.position < 0.0 || v.position >= static_cast<double>(clip_frames)) {
        break;  // ran out: silent until the engine stops it
      }
      const long i0 = static_cast<long>(v.position);
      const float t = static_cast<float>(v.position - static_cast<double>(i0));
      long i1 = i0 + 1;
      // The last frame blends into the first in a loop, and otherwise into itself, which avoids
      // reading past the end.
      if (i1 >= clip_frames) i1 = v.loop ? 0 : i0;
      auto sample = [&](long frame, int ch) { return s[frame * cc + std::min(ch, cc - 1)]; };
      float* o = out + static_cast<std::ptrdiff_t>(f) * oc;
      if (oc == 1) {
        // A single output channel gets the average of the clip's first two, or its only one.
        float m = 0.0f;
        for (int ch = 0; ch < std::min(cc, 2); ++ch) m += sample(i0, ch) + (sample(i1, ch) - sample(i0, ch)) * t;
        o[0] += m / static_cast<float>(std::min(cc, 2)) * v.level;
      } else {
        for (int ch = 0; ch < oc; ++ch) {
          // Mono reaches every channel; stereo its two; channels past the clip's get its last one
          // for the first two outputs and nothing beyond.
          if (ch >= 2 && ch >= cc) break;
          const float a = sample(i0, ch), b = sample(i1, ch);
          o[ch] += (a + (b - a) * t) * v.level;
        }
      }
      v.position += step;
    }
  }
  // Limits the finished sum, since several voices together can pass full scale.
  for (int i = 0; i < frames * oc; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace engine
