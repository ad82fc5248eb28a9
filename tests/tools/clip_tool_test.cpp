// The synthesised sound clips: one seed always gives the same samples, the committed files are what
// the tool makes, and the clips load from content with samples that reach the window's mix.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

#include "engine/audio/audio_source.hpp"
#include "engine/audio/audio_types.hpp"
#include "engine/audio/sound_file.hpp"
#include "engine/data/assets.hpp"
#include "engine/scene/world.hpp"
#include "engine/window/sdl_audio.hpp"
#include "tools/clip_synth.hpp"
#include "tests/support/source_path.hpp"

namespace {

namespace fs = std::filesystem;

// The path climbs two levels from this source file's folder, tests/tools, and goes down into
// content, so the tests read the committed clips and not a copy.
fs::path RepositoryContent() { return zevo_test::SourcePath(__FILE__).parent_path() / "../../content"; }

// Only picks a unique path and does not create the folder; the destructor deletes whatever the
// test put there.
struct TempDir {
  fs::path path;
  TempDir() {
    std::random_device rd;
    path = fs::temp_directory_path() / ("zevo-clips-" + std::to_string(rd()) + std::to_string(rd()));
  }
  ~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// A file that fails to load marks the test failed but does not stop it: the caller gets an empty
// list and goes on to the next clip.
std::vector<float> Decoded(const fs::path& file) {
  std::string error;
  auto clip = engine::load_sound_file(file, "clip", &error);
  EXPECT_NE(clip, nullptr) << error;
  return clip ? clip->samples : std::vector<float>{};
}

TEST(ClipTool, OneSeedAlwaysMakesTheSameSamplesAndAnotherSeedOthers) {
  const auto a = clip_tool::synthesise(clip_tool::kDefaultSeed);
  const auto b = clip_tool::synthesise(clip_tool::kDefaultSeed);
  const auto c = clip_tool::synthesise(clip_tool::kDefaultSeed + 1);
  // A new clip must raise this count, and the hand-kept list of paths in the last test has eleven
  // entries to match.
  ASSERT_EQ(a.size(), 11u);
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(a[i].path);
    EXPECT_EQ(a[i].samples, b[i].samples);
    EXPECT_NE(a[i].samples, c[i].samples);
    EXPECT_FALSE(a[i].samples.empty());
    // Samples are compared by magnitude, so a clip whose loudest sample is -0.8 has a peak of 0.8.
    const float peak = std::fabs(*std::max_element(a[i].samples.begin(), a[i].samples.end(),
                                                    [](float x, float y) { return std::fabs(x) < std::fabs(y); }));
    EXPECT_GT(peak, 0.3f) << "audible";
    EXPECT_LE(peak, 1.0f);
  }
}

// The committed clips decode to what the tool writes for its seed now (the files themselves may
// differ: the Ogg container numbers its stream at random).
TEST(ClipTool, TheCommittedClipsAreWhatTheToolMakes) {
  TempDir out;
  const auto clips = clip_tool::synthesise(clip_tool::kDefaultSeed);
  std::string error;
  ASSERT_TRUE(clip_tool::write_clips(clips, out.path, error)) << error;
  std::uintmax_t total = 0;
  for (const auto& c : clips) {
    SCOPED_TRACE(c.path);
    const fs::path committed = RepositoryContent() / clip_tool::clip_file(c);
    ASSERT_TRUE(fs::exists(committed)) << "run make_clips --content content and commit " << committed;
    total += fs::file_size(committed);
    // Both sides pass through the same encoding and decoder, so the samples can be compared
    // exactly although the format is lossy.
    EXPECT_EQ(Decoded(committed), Decoded(out.path / clip_tool::clip_file(c)))
        << "the generator changed: run make_clips --content content and commit the clips";
  }
  EXPECT_LT(total, 400u * 1024u) << "clips stay small";
}

TEST(ClipTool, TheClipsLoadFromContentAndTheirSamplesReachTheMix) {
  engine::register_audio_types();
  // The asset root is shared by the whole process, so the old one is kept here and put back after
  // the loop.
  const fs::path previous = engine::assets().root();
  engine::assets().set_root(RepositoryContent());
  for (const char* path : {"Audios/Effects/Footstep", "Audios/Effects/Bite", "Audios/Effects/Roar",
                           "Audios/Effects/PickUp", "Audios/Effects/ButtonClick", "Audios/Effects/Chime",
                           "Audios/Music/LakeLoop", "Audios/Effects/Splash", "Audios/Effects/Underwater",
                           "Audios/Effects/Sniff", "Audios/Effects/Wind"}) {
    SCOPED_TRACE(path);
    auto clip = engine::assets().load<engine::AudioClip>(path);
    ASSERT_NE(clip, nullptr);
    ASSERT_FALSE(clip->samples.empty());

    engine::World world;
    auto owned = std::make_unique<engine::SdlAudioBackend>(48000, 2);
    // The audio system takes ownership of the backend below; this plain pointer stays usable as
    // long as the world of this pass lives.
    engine::SdlAudioBackend* mixer = owned.get();
    world.ensure_system<engine::AudioSystem>().set_backend(std::move(owned));
    auto* source = world.create_node("Speaker")->add_component<engine::AudioSource>();
    source->play_one_shot(clip);
    // The voice is counted after one frame step, not straight after the play call.
    world.step_frame(1.0 / 60.0);
    ASSERT_EQ(mixer->voice_count(), 1u);
    // 4800 frames of two channels are 9600 floats, a tenth of a second at 48000 Hz.
    std::vector<float> out(2 * 4800);
    mixer->mix(out.data(), 4800);
    // Squares are summed so that positive and negative samples do not cancel out.
    float energy = 0.0f;
    for (float v : out) energy += v * v;
    EXPECT_GT(energy, 1e-3f) << "the clip's samples are heard";
  }
  engine::assets().set_root(previous);
}

}  // namespace
