/*
 * Requests the type information of the audio types and installs the clip loaders.
 */
#include "engine/audio/audio_types.hpp"

#include "engine/audio/audio_source.hpp"
#include "engine/audio/sound_file.hpp"
#include "engine/data/assets.hpp"

namespace engine {

void register_audio_types() {
  (void)type_of<AudioSource>();
  (void)type_of<AudioReceiver>();
  (void)type_of<AudioClip>();
  (void)type_of<AudioMixer>();
  // A static initialiser runs once, so repeated calls register the loaders a single time.
  static const bool loaders = (register_audio_loaders(assets()), true);
  (void)loaders;
}

}  // namespace engine
