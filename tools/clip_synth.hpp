#pragma once
// The game's sound clips, synthesised from a seed: a footstep, a bite, a roar, a pickup, a button
// click, a chime, one music loop, a splash, a looping underwater hum, a sniff and the
// looping wind of a flight. The same seed always gives the same samples; they are written as
// WAV (effects) and Ogg Vorbis (the music) under content/assets/Audios/.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/sound_file.hpp"

namespace clip_tool {

struct Clip {
  std::string path;  // asset path without the extension: "Audios/Effects/Footstep"
  engine::SoundFileFormat format = engine::SoundFileFormat::Wav16;
  int frequency = 22050;
  int channels = 1;
  std::vector<float> samples;  // interleaved, -1..1
};

std::vector<Clip> synthesise(std::uint64_t seed);

// The file a clip is written to under the content folder ("assets/Audios/Effects/Footstep.wav").
std::filesystem::path clip_file(const Clip& clip);
// Writes every clip under `content`; false with the reason on the first failure.
bool write_clips(const std::vector<Clip>& clips, const std::filesystem::path& content, std::string& error);

inline constexpr std::uint64_t kDefaultSeed = 7;

}  // namespace clip_tool
