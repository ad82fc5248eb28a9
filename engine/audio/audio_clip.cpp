/*
 * Builds clips from a stated length alone or from decoded samples, and names the fields content
 * can fill; the samples are not among them.
 */
#include "engine/audio/audio_clip.hpp"

namespace engine {

void AudioClip::describe(TypeBuilder<AudioClip>& t) {
  t.field("name", &AudioClip::name);
  t.field("length", &AudioClip::length);
  t.field("frequency", &AudioClip::frequency);
  t.field("channels", &AudioClip::channels);
}

std::shared_ptr<AudioClip> AudioClip::make(std::string name, float length) {
  auto c = std::make_shared<AudioClip>();
  c->name = std::move(name);
  c->length = length;
  return c;
}

std::shared_ptr<AudioClip> AudioClip::from_samples(std::string name, std::vector<float> samples, int frequency,
                                                   int channels) {
  auto c = std::make_shared<AudioClip>();
  c->name = std::move(name);
  // These fallbacks also keep the length's divisors above zero.
  c->frequency = frequency > 0 ? frequency : 44100;
  c->channels = channels > 0 ? channels : 1;
  // The vector counts the values of all channels, so 88200 stereo values at 44100 Hz give 88200 /
  // 2 / 44100 = 1 second. This must precede the move of the samples.
  c->length = static_cast<float>(static_cast<double>(samples.size()) / c->channels / c->frequency);
  c->samples = std::move(samples);
  return c;
}

}  // namespace engine
