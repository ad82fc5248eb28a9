#pragma once
// Sound clips: a name and a length, with the samples when they were decoded (the headless backend
// only needs the length).

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/type.hpp"

namespace engine {

struct AudioClip {
  ZEVO_RECORD(AudioClip)
  static void describe(TypeBuilder<AudioClip>& t);

  std::string name;
  float length = 0.0f;  // seconds at pitch 1
  int frequency = 44100;
  int channels = 1;
  // Interleaved, -1..1; empty when the clip was not decoded.
  std::vector<float> samples;

  // A clip with a length and no samples.
  static std::shared_ptr<AudioClip> make(std::string name, float length);
  // A clip from samples; the length follows from them.
  static std::shared_ptr<AudioClip> from_samples(std::string name, std::vector<float> samples, int frequency,
                                                 int channels);
};

}  // namespace engine
