/*
 * Reads and writes sound files through libsndfile and installs the loader for clip assets.
 * decode() does the reading for both load_sound_file() and the asset loader; it reports a bare
 * reason, to which each caller adds the file in its own form. File handles close themselves on
 * every return path.
 */
#include "engine/audio/sound_file.hpp"

#include <sndfile.h>

#include <array>
#include <string_view>
#include <vector>

#include "engine/data/assets.hpp"

namespace engine {

namespace {

// unique_ptr does not call its deleter for null, so a failed open never reaches sf_close.
struct FileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};
using SoundHandle = std::unique_ptr<SNDFILE, FileCloser>;

void set_error(std::string* error, const std::filesystem::path& file, std::string_view reason) {
  if (error) *error = file.string() + ": " + std::string(reason);
}

// The reader's reason alone in `error`; callers add the file as their messages name it.
std::shared_ptr<AudioClip> decode(const std::filesystem::path& file, std::string name, std::string* error) {
  auto fail = [&](std::string_view reason) {
    if (error) *error = reason;
    return nullptr;
  };
  SF_INFO info{};
  SoundHandle f(sf_open(file.c_str(), SFM_READ, &info));
  if (!f) {
    // With no handle to ask, a null argument fetches the reason for the failed open.
    return fail(sf_strerror(nullptr));
  }
  if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0) {
    return fail("no channels or no sample rate");
  }
  // A broken header may claim any length: read in blocks rather than trusting it for one allocation.
  std::vector<float> samples;
  std::array<float, 4096> block{};
  // Rounds down to whole frames: 6 channels give 4096 / 6 = 682 frames per block. More than 4096
  // channels give 0 and are refused, as no frame would fit.
  const sf_count_t frames_per_block = static_cast<sf_count_t>(block.size()) / info.channels;
  if (frames_per_block <= 0) {
    return fail("too many channels");
  }
  for (;;) {
    const sf_count_t got = sf_readf_float(f.get(), block.data(), frames_per_block);
    if (got <= 0) break;
    // The count is in frames, not values: 100 stereo frames append 200 floats.
    samples.insert(samples.end(), block.begin(), block.begin() + got * info.channels);
  }
  // The loop stops alike at the end of the file and on a read error; this check tells them apart,
  // so a partly read file is not returned as a clip.
  if (sf_error(f.get()) != SF_ERR_NO_ERROR) {
    return fail(sf_strerror(f.get()));
  }
  if (samples.empty()) {
    return fail("no samples");
  }
  return AudioClip::from_samples(std::move(name), std::move(samples), info.samplerate, info.channels);
}

}  // namespace

std::shared_ptr<AudioClip> load_sound_file(const std::filesystem::path& file, std::string name, std::string* error) {
  std::string why;
  auto clip = decode(file, std::move(name), &why);
  if (!clip) set_error(error, file, why);
  return clip;
}

bool write_sound_file(const std::filesystem::path& file, std::span<const float> samples, int frequency, int channels,
                      SoundFileFormat format, std::string* error) {
  // The channel test comes first so that the remainder never divides by zero. 7 values in stereo
  // are refused, as the last frame would be half empty.
  if (channels <= 0 || frequency <= 0 || samples.size() % static_cast<std::size_t>(channels) != 0) {
    set_error(error, file, "samples do not make whole frames");
    return false;
  }
  SF_INFO info{};
  info.samplerate = frequency;
  info.channels = channels;
  info.format = format == SoundFileFormat::Wav16 ? (SF_FORMAT_WAV | SF_FORMAT_PCM_16) : (SF_FORMAT_OGG | SF_FORMAT_VORBIS);
  SoundHandle f(sf_open(file.c_str(), SFM_WRITE, &info));
  if (!f) {
    set_error(error, file, sf_strerror(nullptr));
    return false;
  }
  // Encoder settings go in before the first write, because they shape how the samples are
  // converted.
  if (format == SoundFileFormat::OggVorbis) {
    double quality = 0.3;  // small files: music loops are background
    sf_command(f.get(), SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
  } else {
    // Samples at full scale must not wrap round when they become integers.
    sf_command(f.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
  }
  const auto frames = static_cast<sf_count_t>(samples.size() / static_cast<std::size_t>(channels));
  // A short count is a failure too, even if some frames were written.
  if (sf_writef_float(f.get(), samples.data(), frames) != frames) {
    set_error(error, file, sf_strerror(f.get()));
    return false;
  }
  return true;
}

void register_audio_loaders(Assets& assets) {
  assets.register_loader<AudioClip>([](const AssetLoadContext& ctx) -> LoadResult<std::shared_ptr<const void>> {
    // A description wins over a sound file of the same name; the files are looked for only without
    // one.
    if (const nlohmann::json* json = ctx.json()) {
      auto clip = std::make_shared<AudioClip>();
      // "type" names the record rather than one of its fields, so the field reader has to pass
      // over it.
      static constexpr std::array<std::string_view, 1> kSkip = {"type"};
      auto r = ctx.read_fields(type_of<AudioClip>(), clip.get(), *json, "", kSkip);
      if (!r) return r.error();
      if (clip->name.empty()) clip->name = std::string(Assets::name_of(ctx.path()));
      return std::static_pointer_cast<const void>(std::shared_ptr<const AudioClip>(std::move(clip)));
    }
    for (const char* ext : kSoundFileExtensions) {
      const std::filesystem::path file = ctx.content_file("assets/" + std::string(ctx.path()) + ext);
      // With an error code, exists() returns false instead of throwing, and the search moves on to
      // the next extension.
      std::error_code ec;
      if (!std::filesystem::exists(file, ec)) continue;
      std::string why;
      auto clip = decode(file, std::string(Assets::name_of(ctx.path())), &why);
      // The first file found decides: if the .wav does not decode, an .ogg beside it is not tried.
      if (!clip) return LoadError{"assets/" + std::string(ctx.path()) + ext, "", why};
      return std::static_pointer_cast<const void>(std::shared_ptr<const AudioClip>(std::move(clip)));
    }
    return ctx.error("", "no sound file assets/" + std::string(ctx.path()) + ".wav (or .ogg, .flac)");
  });
}

}  // namespace engine
