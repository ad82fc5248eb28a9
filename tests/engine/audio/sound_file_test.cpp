// Sound files: samples written and read back, clip assets decoded from the file beside their path,
// and files that cannot be read failing with the file and the reader's reason.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/audio/audio_types.hpp"
#include "engine/audio/sound_file.hpp"
#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"

namespace {

namespace fs = std::filesystem;

// Writes sound files into a throwaway content folder and reads them back, both directly and
// through the asset store. TempContent points the shared store at that folder while it lives, so
// each test makes one before touching a file and gets the earlier root back when it ends. Tone
// supplies samples that can be worked out again, which lets decoded audio be compared value by
// value. The failing cases check which file is named and that a reason comes with it.
struct TempContent {
  fs::path root;
  fs::path previous;
  TempContent() {
    std::random_device rd;
    // Two random numbers in the name keep test processes that run at once out of each other's
    // folders.
    root = fs::temp_directory_path() / ("zevo-sound-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(root / "assets" / "Audios");
    // Read before set_root replaces it, so the destructor can restore it.
    previous = engine::assets().root();
    engine::register_audio_types();
    engine::assets().set_root(root);
  }
  ~TempContent() {
    // The store leaves the folder before the folder is deleted. remove_all takes an error code so
    // that a failed delete does not throw out of the destructor.
    engine::assets().set_root(previous);
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path file(const std::string& relative) const { return root / "assets" / relative; }
};

// Samples are interleaved: frame i, channel c sits at i * channels + c. Channel c runs at (1 + c)
// times the base rate, so swapped or mixed channels would show, and the 0.5 amplitude stays well
// inside full scale.
std::vector<float> Tone(int frames, int channels) {
  std::vector<float> s(static_cast<std::size_t>(frames * channels));
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c)
      s[static_cast<std::size_t>(i * channels + c)] = 0.5f * std::sin(0.05f * static_cast<float>(i) * (1.0f + static_cast<float>(c)));
  }
  return s;
}

TEST(SoundFiles, WavAndOggRoundTripTheirSamples) {
  TempContent t;
  struct Case {
    const char* name;
    engine::SoundFileFormat format;
    int channels;
    float tolerance;
  };
  // 16-bit files may be off by one step of 1 / 32767. Vorbis is lossy, so it gets a much wider
  // tolerance.
  const Case cases[] = {{"Mono.wav", engine::SoundFileFormat::Wav16, 1, 1.0f / 32767.0f},
                        {"Stereo.wav", engine::SoundFileFormat::Wav16, 2, 1.0f / 32767.0f},
                        {"Music.ogg", engine::SoundFileFormat::OggVorbis, 2, 0.05f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 22050 frames at 22050 Hz make 1 s for either channel count; stereo holds 44100 samples for
    // the same length.
    const std::vector<float> samples = Tone(22050, c.channels);
    std::string error;
    ASSERT_TRUE(engine::write_sound_file(t.file(c.name), samples, 22050, c.channels, c.format, &error)) << error;
    auto clip = engine::load_sound_file(t.file(c.name), "Tone", &error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_EQ(clip->name, "Tone");
    EXPECT_EQ(clip->channels, c.channels);
    EXPECT_EQ(clip->frequency, 22050);
    EXPECT_NEAR(clip->length, 1.0f, 1e-3f);
    // Stops the case if the sizes differ, because the loop below indexes both lists by the same i.
    ASSERT_EQ(clip->samples.size(), samples.size());
    float worst = 0.0f;
    for (std::size_t i = 0; i < samples.size(); ++i) worst = std::max(worst, std::fabs(clip->samples[i] - samples[i]));
    EXPECT_LE(worst, c.tolerance);
  }
}

TEST(SoundFiles, AClipAssetIsDecodedFromTheFileBesideItsPath) {
  TempContent t;
  ASSERT_TRUE(engine::write_sound_file(t.file("Audios/Step.wav"), Tone(4410, 1), 22050, 1, engine::SoundFileFormat::Wav16));
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // load. A clip described in JSON has a length but no samples.
  std::ofstream(t.file("Audios/Described.json")) << R"({"type": "AudioClip", "length": 2.5})";
  auto step = engine::assets().load<engine::AudioClip>("Audios/Step");
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->name, "Step");
  // 4410 frames / 22050 Hz = 0.2 s.
  EXPECT_NEAR(step->length, 0.2f, 1e-4f);
  EXPECT_EQ(step->samples.size(), 4410u);
  auto described = engine::assets().load<engine::AudioClip>("Audios/Described");
  ASSERT_NE(described, nullptr);
  EXPECT_FLOAT_EQ(described->length, 2.5f);
  EXPECT_TRUE(described->samples.empty());
}

TEST(SoundFiles, AFileThatCannotBeReadFailsWithTheFileAndTheReason) {
  TempContent t;
  std::ofstream(t.file("Audios/Broken.wav")) << "RIFF, but not really";
  std::string error;
  EXPECT_EQ(engine::load_sound_file(t.file("Audios/Broken.wav"), "Broken", &error), nullptr);
  EXPECT_NE(error.find("Broken.wav: "), std::string::npos) << error;
  EXPECT_GT(error.size(), std::string("Broken.wav: ").size() + t.file("Audios").string().size()) << "and a reason";
  // The same string still holds the message about Broken.wav, so finding None.wav in it shows that
  // it was written anew.
  EXPECT_EQ(engine::load_sound_file(t.file("Audios/None.wav"), "None", &error), nullptr);
  EXPECT_NE(error.find("None.wav"), std::string::npos);

  engine::LogCapture lines;
  auto r = engine::assets().try_load<engine::AudioClip>("Audios/Broken");
  ASSERT_FALSE(r);
  // The asset store reports the path from the content root, not the temporary folder's full path,
  // and keeps the reason in a field of its own.
  EXPECT_EQ(r.error().file, "assets/Audios/Broken.wav");
  EXPECT_FALSE(r.error().reason.empty());
  auto missing = engine::assets().try_load<engine::AudioClip>("Audios/Nothing");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message().find("Audios/Nothing.wav"), std::string::npos) << missing.error().message();

  // Samples that do not make whole frames are refused before anything is written.
  EXPECT_FALSE(engine::write_sound_file(t.file("Audios/Odd.wav"), Tone(3, 1), 22050, 2, engine::SoundFileFormat::Wav16, &error));
  EXPECT_FALSE(fs::exists(t.file("Audios/Odd.wav")));
}

}  // namespace
