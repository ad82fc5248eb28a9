#pragma once
// Sound files: clips decoded from the files under content (WAV for effects, Ogg Vorbis for music, and
// whatever else the sound-file library reads), and clips written back for the content tools.
//
// As assets: "Audios/Footstep" is either a described clip (assets/Audios/Footstep.json: {"type":
// "AudioClip", "length": 1}, a length without samples) or a sound file beside it
// (assets/Audios/Footstep.wav, .ogg or .flac), decoded at load into the clip's samples.

#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "engine/audio/audio_clip.hpp"

namespace engine {

class Assets;

enum class SoundFileFormat { Wav16, OggVorbis };

// The file's samples as a clip named `name`; null when it cannot be read, with the file and the
// reader's reason in `error`.
std::shared_ptr<AudioClip> load_sound_file(const std::filesystem::path& file, std::string name,
                                           std::string* error = nullptr);

// Writes interleaved samples (-1..1) as a sound file; false with the reason in `error`.
bool write_sound_file(const std::filesystem::path& file, std::span<const float> samples, int frequency, int channels,
                      SoundFileFormat format, std::string* error = nullptr);

// The extensions a clip asset's sound file may have, tried in this order.
inline constexpr const char* kSoundFileExtensions[] = {".wav", ".ogg", ".flac"};

// Makes clip assets load from sound files as well as from their descriptions.
void register_audio_loaders(Assets& assets);

}  // namespace engine
