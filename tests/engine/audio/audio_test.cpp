// Sources on the recording backend: what each play records, how long voices last, the mixer's
// decibel levels, the listener's distance, and a state behaviour that plays on the animal's source.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/log.hpp"
#include "tests/support/animation_rig.hpp"

namespace {

using engine::AudioClip;
using engine::AudioMixer;
using engine::AudioSource;
using engine::AudioSystem;
using engine::RecordingAudioBackend;
using engine::World;

// Plays clips on sources whose backend records instead of sounding, then reads the records and the
// live voices. A play record keeps the values of the moment it started, while a voice's params
// follow later changes once a frame has been stepped. Volume and gain are separate: volume is the
// source's own level times the one-shot's scale, and gain carries the mixer, distance and mute.
// Rig steps at 60 frames a second; the animator test uses AnimatedRig, whose frames last 1/45 s.
constexpr double kFrame = 1.0 / 60.0;

// Warnings are once per process and name; each rig's node gets a fresh name so repeated runs still
// see their first warning.
std::string fresh_name(const char* base) {
  // The counter is static, so it runs on through repeated tests in one process and no name comes
  // back.
  static int n = 0;
  return base + std::to_string(++n);
}

struct Rig {
  World world;
  engine::Node* node = world.create_node(fresh_name("Carn"));
  AudioSource* source = node->add_component<AudioSource>();
  // Dereferences the recording backend directly, so the world's audio system must be running on
  // that one.
  RecordingAudioBackend& recorder() { return *world.system<AudioSystem>()->recording(); }
  void run(double seconds) { world.run_for(seconds, kFrame); }
};

TEST(AudioSources, OneShotAtPitchTwoOfAOneSecondClipStopsAfterHalfASecond) {
  Rig r;
  auto roar = AudioClip::make("Roar", 1.0f);
  // Runs 15 frames first, so that the recorded start time of 0.25 s is told apart from a time
  // counted from the play itself.
  r.run(0.25);
  r.source->set_pitch(2.0f);
  r.source->set_volume(0.8f);
  r.source->play_one_shot(roar, 0.5f);
  EXPECT_TRUE(r.source->is_playing());
  r.run(0.45);
  EXPECT_TRUE(r.source->is_playing());
  // 0.45 s and 0.05 s make 0.5 s, which is the clip's 1 s divided by pitch 2.
  r.run(0.05);
  EXPECT_FALSE(r.source->is_playing());

  ASSERT_EQ(r.recorder().plays().size(), 1u);
  const auto& p = r.recorder().plays().front();
  EXPECT_EQ(p.clip_name(), "Roar");
  EXPECT_EQ(p.source, r.source);
  EXPECT_FLOAT_EQ(p.pitch, 2.0f);
  // 0.8 from the source times 0.5 from the one-shot. Gain stays at 1 because there is no mixer or
  // distance to lower it.
  EXPECT_FLOAT_EQ(p.volume, 0.4f);
  EXPECT_FLOAT_EQ(p.gain, 1.0f);
  EXPECT_NEAR(p.time, 0.25, 1e-9);
  EXPECT_TRUE(p.one_shot);
  EXPECT_EQ(r.recorder().ended_count(), 1u);
  EXPECT_TRUE(r.recorder().voices().empty());
}

TEST(AudioSources, HowLongTheClipPlays) {
  struct Case {
    float pitch;
    bool loop;
    float length;
    double playing_at;  // still playing after this long
    double stopped_at;  // and no more after this (< 0: still playing)
  };
  // A voice lasts its length divided by the size of the pitch: 1 s at -0.5 takes 2 s. The times
  // sit 0.02 s on either side of the end, a little more than one frame.
  const std::vector<Case> cases = {
      {1.0f, false, 1.0f, 0.98, 1.02},
      {-0.5f, false, 1.0f, 1.98, 2.02},  // backwards at half speed
      {0.0f, false, 1.0f, 10.0, -1.0},   // pitch 0 holds the voice
      {1.0f, true, 0.5f, 3.0, -1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    Rig r;
    r.source->set_clip(AudioClip::make("Step", c.length));
    r.source->set_pitch(c.pitch);
    r.source->set_loop(c.loop);
    r.source->play();
    r.run(c.playing_at);
    EXPECT_TRUE(r.source->is_playing());
    if (c.stopped_at >= 0.0) {
      r.run(c.stopped_at - c.playing_at);
      EXPECT_FALSE(r.source->is_playing());
    }
    // A loop is one play however often it wraps: 3 s of the 0.5 s clip is six passes and one
    // record.
    EXPECT_EQ(r.recorder().plays().size(), 1u);
  }
}

TEST(AudioSources, PauseStopRestartAndDisabledSources) {
  Rig r;
  auto clip = AudioClip::make("Wind", 1.0f);
  r.source->set_clip(clip);
  r.source->play();
  r.run(0.5);
  r.source->pause();
  EXPECT_FALSE(r.source->is_playing());
  r.run(2.0);
  r.source->unpause();
  EXPECT_TRUE(r.source->is_playing());
  EXPECT_NEAR(r.source->time(), 0.5f, 0.02f);  // the pause held the position
  // 0.5 s before the pause and 0.45 s after it make 0.95 s, so the 1 s clip still plays. Had the 2
  // s pause counted, it would have ended.
  r.run(0.45);
  EXPECT_TRUE(r.source->is_playing());
  r.source->play();  // from the start again
  EXPECT_FLOAT_EQ(r.source->time(), 0.0f);
  r.source->play_one_shot(clip);
  r.source->stop();  // the clip and the one-shots
  EXPECT_FALSE(r.source->is_playing());
  // The first play, the restart and the one-shot each leave a record. Stopping ends voices but
  // removes no records.
  EXPECT_EQ(r.recorder().plays().size(), 3u);
  EXPECT_TRUE(r.recorder().voices().empty());

  // Disabling silences it; a disabled source plays nothing and says so once.
  r.source->play();
  r.source->set_enabled(false);
  EXPECT_FALSE(r.source->is_playing());
  // Opened after the source is disabled, so it counts just the warnings of the two refused plays.
  // Both attempts share one warning and add no record.
  engine::LogCapture log;
  r.source->play();
  r.source->play_one_shot(clip);
  EXPECT_FALSE(r.source->is_playing());
  EXPECT_EQ(log.count(engine::LogLevel::Warning), 1u);
  EXPECT_EQ(r.recorder().plays().size(), 4u);
  // No clip: nothing, quietly.
  r.source->set_enabled(true);
  r.source->set_clip(nullptr);
  r.source->play();
  r.source->play_one_shot(nullptr);
  EXPECT_FALSE(r.source->is_playing());
  EXPECT_EQ(r.recorder().plays().size(), 4u);
}

TEST(AudioMixers, DecibelLevelsSetTheGainOfTheRoutedSources) {
  Rig r;
  auto mixer = std::make_shared<AudioMixer>(fresh_name("Sound"), std::vector<std::string>{"AudioValue"});
  r.source->set_output(mixer);
  AudioSource* other = r.world.create_node("Music")->add_component<AudioSource>();
  // Ten seconds long, so the voices outlast the few frames stepped below.
  auto clip = AudioClip::make("Click", 10.0f);

  struct Case {
    float db;
    float gain;
  };
  // Gain is 10 to the power of dB / 20: -20 gives 0.1 and 6.0206 gives 2, so levels above 0 dB
  // amplify. -200 is clamped to -80, where the gain is 0 within the tolerance.
  const std::vector<Case> cases = {{0.0f, 1.0f}, {-6.0206f, 0.5f}, {-20.0f, 0.1f}, {6.0206f, 2.0f},
                                   {-80.0f, 0.0f}, {-200.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.db);
    ASSERT_TRUE(mixer->set_float("AudioValue", c.db));
    EXPECT_NEAR(mixer->gain(), c.gain, 1e-4f);
    r.source->play_one_shot(clip);
    other->play_one_shot(clip);
    // Each round records two plays, the routed source first, so its record is the last but one.
    EXPECT_NEAR(r.recorder().plays()[r.recorder().plays().size() - 2].gain, c.gain, 1e-4f);
    EXPECT_FLOAT_EQ(r.recorder().plays().back().gain, 1.0f);  // not routed to the mixer
  }
  float db = 0.0f;
  EXPECT_TRUE(mixer->get_float("AudioValue", db));
  EXPECT_FLOAT_EQ(db, -80.0f);  // clamped

  // A level change reaches voices already playing, by the end of the frame.
  r.source->stop();
  mixer->set_float("AudioValue", 0.0f);
  r.source->set_clip(clip);
  r.source->play();
  // The id ties the record to its live voice, which is where later level changes show.
  const auto id = r.recorder().plays().back().id;
  mixer->set_float("AudioValue", -6.0206f);
  r.source->set_mute(false);
  r.world.step_frame(kFrame);
  ASSERT_NE(r.recorder().voice(id), nullptr);
  EXPECT_NEAR(r.recorder().voice(id)->params.gain, 0.5f, 1e-4f);
  // Mute takes the gain to 0 but keeps the voice, so the pitch change in the same frame still
  // reaches it.
  r.source->set_mute(true);
  r.source->set_pitch(1.5f);
  r.world.step_frame(kFrame);
  EXPECT_FLOAT_EQ(r.recorder().voice(id)->params.gain, 0.0f);
  EXPECT_FLOAT_EQ(r.recorder().voice(id)->params.pitch, 1.5f);

  engine::LogCapture log;
  // An unknown parameter is refused on both calls but warned about once. The mixer's fresh name
  // keeps that warning available when the test is repeated.
  EXPECT_FALSE(mixer->set_float("MusicValue", -3.0f));
  EXPECT_FALSE(mixer->set_float("MusicValue", -3.0f));
  EXPECT_EQ(log.count_containing("MusicValue"), 1u);
}

TEST(AudioReceivers, PlacedSourcesFadeLinearlyOutToTheirMaximumDistance) {
  Rig r;
  engine::Node* ears = r.world.create_node("Camera");
  ears->add_component<engine::AudioReceiver>();
  auto clip = AudioClip::make("Step", 1.0f);
  r.source->set_spatial_blend(1.0f);
  r.source->set_min_distance(10.0f);
  r.source->set_max_distance(110.0f);
  struct Case {
    float distance;
    float blend;
    float gain;
  };
  // Full gain up to 10, then linear to 0 at 110: at 60 it is (110 - 60) / 100 = 0.5. The blend
  // mixes that with the unplaced gain of 1, so 0.5 at distance 60 gives 0.5 * 1 + 0.5 * 0.5 =
  // 0.75, and blend 0 ignores distance.
  const std::vector<Case> cases = {{5.0f, 1.0f, 1.0f}, {60.0f, 1.0f, 0.5f}, {110.0f, 1.0f, 0.0f},
                                   {300.0f, 1.0f, 0.0f}, {60.0f, 0.5f, 0.75f}, {300.0f, 0.0f, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    // No frame is stepped in this loop, so the gain has to be worked out from the source's
    // position at the moment of the play.
    r.node->transform().set_position({0.0f, 0.0f, c.distance});
    r.source->set_spatial_blend(c.blend);
    r.source->play_one_shot(clip);
    EXPECT_NEAR(r.recorder().plays().back().gain, c.gain, 1e-5f);
  }
}

// ------------------------------------------------------------------ with the animator

class RoarOnEnter : public engine::StateBehaviour {
 public:
  ZEVO_RECORD_BASE(RoarOnEnter, engine::StateBehaviour)
  static void describe(engine::TypeBuilder<RoarOnEnter>& t) {
    // These names are the keys that a behaviour entry in the controller's JSON sets; the counters
    // below are for the test alone and are not described.
    t.field("pitch", &RoarOnEnter::pitch);
    t.field("length", &RoarOnEnter::length);
  }
  float pitch = 1.0f;
  float length = 1.0f;
  int enters = 0;
  std::vector<float> times;
  void on_state_enter(const engine::StateContext& c) override {
    ++enters;
    // A missing or disabled source is passed over without a play. The entry is still counted, so
    // enters and the number of plays can differ.
    if (auto* s = c.get_component<AudioSource>(); s && s->enabled()) {
      s->set_pitch(pitch);
      s->play_one_shot(AudioClip::make("Roar", length));
    }
  }
  void on_state_update(const engine::StateContext& c) override { times.push_back(c.normalized_time()); }
};

TEST(AudioWithAnimation, AStateBehaviourPlaysOnTheAnimalsSourceOnEnterAndSeesEveryUpdate) {
  (void)engine::type_of<RoarOnEnter>();
  // type_of is called ahead of the parse, which has just the string "RoarOnEnter" to find the type
  // by. The state lasts 1.5 s and the sound 1 s, so the two run out at different times.
  auto controller = engine::AnimationGraph::parse(std::string_view(R"({
    "parameters": [{"name": "Idle", "type": "int"}],
    "states": [
      {"name": "R|Idle", "length": 1.0, "transitions": [
        {"to": "R|Roar", "duration": 0, "conditions": [{"parameter": "Idle", "mode": "equals", "value": 2}]}]},
      {"name": "R|Roar", "length": 1.5, "behaviours": [{"type": "RoarOnEnter", "pitch": 2.0, "length": 1.0}]}
    ]})"),
                                                      "Roar");
  zevo_test::AnimatedRig rig(controller);
  auto* source = rig.root->add_component<AudioSource>();
  auto* roar = rig.animator->get_behaviour<RoarOnEnter>();
  ASSERT_NE(roar, nullptr);
  EXPECT_FLOAT_EQ(roar->pitch, 2.0f);
  rig.frames(5);
  rig.animator->set_int("Idle", 2);
  rig.frames(1);  // the state changes in this update, and its enter step runs in it
  EXPECT_EQ(roar->enters, 1);
  EXPECT_TRUE(source->is_playing());
  rig.frames(22);  // 22 frames of 1/45 s = 0.489 s
  EXPECT_TRUE(source->is_playing());
  rig.frames(1);  // past 0.5 s at pitch 2
  EXPECT_FALSE(source->is_playing());
  EXPECT_EQ(roar->enters, 1);
  // The entering frame, the 22 and the last one make 24 updates. The first sees time 0, so update
  // i is at i / 45 s, divided by the state's 1.5 s; the five idle frames add none.
  ASSERT_EQ(roar->times.size(), 24u);
  for (std::size_t i = 0; i < roar->times.size(); ++i) {
    EXPECT_NEAR(roar->times[i], static_cast<float>(i) / 45.0f / 1.5f, 2e-4f);
  }
  auto* rec = rig.world.system<AudioSystem>()->recording();
  ASSERT_EQ(rec->plays().size(), 1u);
  EXPECT_FLOAT_EQ(rec->plays().front().pitch, 2.0f);
}

}  // namespace
