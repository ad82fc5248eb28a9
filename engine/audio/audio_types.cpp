#include "engine/audio/audio_types.hpp"

#include "engine/audio/audio_source.hpp"

namespace engine {

void register_audio_types() {
  (void)type_of<AudioSource>();
  (void)type_of<AudioReceiver>();
  (void)type_of<AudioClip>();
  (void)type_of<AudioMixer>();
}

}  // namespace engine
