// The SDL audio backend's mixer, driven by hand without a device.

#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/window/sdl_audio.hpp"

namespace {

using namespace engine;

std::shared_ptr<AudioClip> ramp(int frames, int channels = 1, int rate = 100) {
  std::vector<float> s;
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) s.push_back(static_cast<float>(i) / 100.0f * (c == 0 ? 1.0f : -1.0f));
  }
  return AudioClip::from_samples("ramp", std::move(s), rate, channels);
}

VoiceStart play(std::shared_ptr<AudioClip> clip, float pitch = 1.0f, float volume = 1.0f, bool loop = false) {
  VoiceStart v;
  v.clip = std::move(clip);
  v.params.pitch = pitch;
  v.params.volume = volume;
  v.loop = loop;
  return v;
}

std::vector<float> mix(SdlAudioBackend& b, int frames) {
  std::vector<float> out(static_cast<std::size_t>(frames * b.channels()), 99.0f);
  b.mix(out.data(), frames);
  return out;
}

TEST(SdlAudioMixer, MonoReachesBothChannelsScaledByVolumeAndGain) {
  SdlAudioBackend b(100, 2);
  VoiceStart v = play(ramp(10), 1.0f, 0.5f);
  v.params.gain = 0.5f;
  b.start(1, v);
  const auto out = mix(b, 12);
  for (int f = 0; f < 10; ++f) {
    EXPECT_FLOAT_EQ(out[static_cast<std::size_t>(f * 2)], static_cast<float>(f) / 100.0f * 0.25f);
    EXPECT_FLOAT_EQ(out[static_cast<std::size_t>(f * 2 + 1)], static_cast<float>(f) / 100.0f * 0.25f);
  }
  // Past the end: silence, and the voice waits for the engine to stop it.
  EXPECT_EQ(out[20], 0.0f);
  EXPECT_EQ(out[23], 0.0f);
  EXPECT_EQ(b.voice_count(), 1u);
  b.stop(1, true);
  EXPECT_EQ(b.voice_count(), 0u);
}

TEST(SdlAudioMixer, PitchAndDeviceRateResampleLoopsWrap) {
  struct Case {
    float pitch;
    int device_rate;
    bool loop;
    std::vector<float> left;  // the first frames, hundredths
  };
  const Case cases[] = {
      {2.0f, 100, false, {0, 2, 4, 0, 0, 0}},         // twice as fast: every other sample, then silence
      {1.0f, 200, false, {0, 0.5f, 1, 1.5f, 2, 2.5f}},  // a faster device: interpolated halves
      {1.0f, 100, true, {0, 1, 2, 3, 4, 0, 1}},       // a loop starts over
      {-1.0f, 100, false, {4, 3, 2, 1, 0, 0}},        // negative pitch plays backwards from the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " rate " << c.device_rate << " loop " << c.loop);
    SdlAudioBackend b(c.device_rate, 1);
    b.start(5, play(ramp(5), c.pitch, 1.0f, c.loop));
    const auto out = mix(b, static_cast<int>(c.left.size()));
    for (std::size_t i = 0; i < c.left.size(); ++i) EXPECT_NEAR(out[i], c.left[i] / 100.0f, 1e-6f) << "frame " << i;
  }
}

TEST(SdlAudioMixer, StereoUpdatesPauseAndClipping) {
  SdlAudioBackend b(100, 2);
  b.start(1, play(ramp(50, 2)));
  auto out = mix(b, 2);
  EXPECT_FLOAT_EQ(out[2], 0.01f);   // left
  EXPECT_FLOAT_EQ(out[3], -0.01f);  // right
  b.set_paused(1, true);
  out = mix(b, 2);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[3], 0.0f);
  b.set_paused(1, false);
  b.update(1, {1.0f, 2.0f, 1.0f});
  out = mix(b, 1);
  EXPECT_FLOAT_EQ(out[0], 0.04f);  // frame 2 at volume 2, where the pause left it
  // Loud voices together are clipped to full scale.
  b.start(2, play(AudioClip::from_samples("loud", std::vector<float>(10, 0.9f), 100, 1), 1.0f, 1.0f));
  b.start(3, play(AudioClip::from_samples("loud", std::vector<float>(10, 0.9f), 100, 1), 1.0f, 1.0f));
  out = mix(b, 1);
  EXPECT_EQ(out[0], 1.0f);
  // A clip with no samples plays silence for its time.
  b.stop(1, false);
  b.stop(2, false);
  b.stop(3, false);
  b.start(4, play(AudioClip::make("silent", 1.0f)));
  out = mix(b, 4);
  for (float s : out) EXPECT_EQ(s, 0.0f);
}

}  // namespace
