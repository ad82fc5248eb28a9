/*
 * Drives the state chain, sound gate, bone bends and clip overrides that species animals share,
 * with a Carn built by CarnFixture as the subject. Most tests pose the animal by hand: they set
 * its medium flags, currframe and lastframe, call one method, then read back its flags, its bone
 * rotations or the clips kept by the recording audio backend. Playback is therefore never timed;
 * the clip record is the evidence, and it has to be cleared between cases. The last test needs no
 * animal and works on plain sound tables.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_backend.hpp"
#include "engine/core/log.hpp"
#include "tests/game/creatures/large_bipeds/carn_fixture.hpp"

using zevo_test::CarnFixture;

namespace {

// Copies the names into owned strings in play order, so a result stays valid after clear_plays
// empties the record it came from.
std::vector<std::string> played(CarnFixture& f) {
  std::vector<std::string> out;
  for (const auto& p : f.world.system<engine::AudioSystem>()->recording()->plays()) out.emplace_back(p.clip_name());
  return out;
}
void clear_plays(CarnFixture& f) { f.world.system<engine::AudioSystem>()->recording()->clear(); }

// A quaternion and its negation are the same rotation, so the sign of the dot product is dropped:
// the tail value below has w = -0.9986 and still matches a -6 degree turn. The tolerance lets
// through a difference of about half a degree, since the dot is the cosine of half the angle
// between the two turns.
bool same_turn(engine::Quat a, engine::Quat b) {
  float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  return std::abs(std::abs(dot) - 1.0f) < 1e-5f;
}

}  // namespace

// Leaves one needed part out of the template per case and expects the animal to refuse setup,
// disable itself and name the part. With one audio source only index 0 exists, so the complaint is
// about index 1.
TEST(SpeciesFrameSetUp, RejectsTemplatesMissingWhatTheRowsUse) {
  struct Case {
    std::string_view skip;
    int sources;
    std::string expect;  // empty: accepted
  } cases[] = {
      {"", 2, ""},
      {"Tail4", 2, "bone Tail4"},
      {"Right_Foot0", 2, "bone Right_Foot0"},
      {"", 1, "audio source 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.skip) + " sources " + std::to_string(c.sources));
    // Opened before the fixture, so a rejection logged while the fixture is being built is
    // captured too.
    engine::LogCapture log;
    CarnFixture f(c.skip, c.sources);
    if (c.expect.empty()) {
      EXPECT_TRUE(f.carn->IsSetUp());
      EXPECT_TRUE(f.carn->enabled());
      // SetUp returns the reason for a refusal, or an empty string on success. IsSetUp is already
      // true here, so this also shows that a repeated call still succeeds.
      EXPECT_EQ(f.carn->SetUp(), "");
    } else {
      EXPECT_FALSE(f.carn->IsSetUp());
      EXPECT_FALSE(f.carn->enabled());
      EXPECT_NE(f.carn->SetUp().find(c.expect), std::string::npos) << f.carn->SetUp();
      EXPECT_TRUE(log.contains("template rejected"));
    }
  }
}

// Each row is one call of RunStateChain at a chosen state, time and frame slot. Flags depend on
// state and time, while a clip also needs the slot to match: ToSleep2 at slot 12 steps at t = 0.5,
// but at t = 0.9 it is silent and constrained instead.
TEST(SpeciesFrameChain, RowsSetFlagsAndRequestTheirSounds) {
  struct Case {
    const char* state;
    float t;
    int slot;
    bool ground;
    bool reset, attack, constrained;
    std::vector<std::string> clips;  // "A|B": either
  } cases[] = {
      {"Idle1A", 0.3f, 2, true, false, false, false, {}},
      {"Die1", 0.1f, 2, true, true, false, false, {"Carn3|Carn4"}},
      {"Die2", 0.7f, 10, true, true, false, false, {"Largestep"}},
      {"StepAtk1", 0.5f, 2, true, false, true, false, {"Carn3|Carn4"}},  // t = 0.5 is row 6
      {"StepAtk1", 0.51f, 9, true, false, false, false, {"Bigstep"}},   // just above: row 4
      {"StepAtk2", 0.51f, 2, true, false, false, false, {}},
      {"WalkGrowl", 3.2f, 1, true, false, false, false, {"Carn1|Carn2"}},  // t is not wrapped
      {"Step2+", 0.2f, 8, true, false, false, false, {"Bigstep"}},
      {"Run", 0.4f, 6, true, false, false, false, {"Bigstep"}},
      {"WalkAtk2", 0.4f, 9, true, false, true, false, {"Bite"}},
      {"Step1-", 0.3f, 12, true, false, false, false, {}},  // outside 0.4 < t < 0.8 nothing matches
      {"Step1-", 0.5f, 12, true, false, false, false, {"Bigstep"}},
      {"ToSleep2", 0.5f, 12, true, false, false, false, {"Bigstep"}},
      {"ToSleep2", 0.9f, 12, true, true, false, true, {}},
      {"Strafe2+", 0.1f, 13, false, false, false, false, {}},  // a step in the air: no clip
      {"IdleAtk1", 0.1f, 3, true, false, true, false, {"Bigstep"}},
      {"EatA", 0.3f, 4, true, true, false, true, {"Swallow"}},
      {"EatB", 0.3f, 4, true, true, false, true, {}},
      {"Sleep", 0.3f, 2, true, true, false, true, {"Idlecarn"}},
      {"ToIdle2A", 0.3f, 1, true, false, false, false, {"Sniff1"}},
      {"Idle1C", 0.3f, 7, true, false, false, false, {"Sniff1"}},
      {"Idle2B", 0.3f, 6, true, true, false, false, {"Bite"}},
      {"Idle2D", 0.3f, 2, true, true, false, false, {"Carn3|Carn4"}},
  };
  CarnFixture f;
  ASSERT_TRUE(f.carn->IsSetUp());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.state) + " t " + std::to_string(c.t) + " slot " + std::to_string(c.slot));
    clear_plays(f);
    // The same animal serves all rows, so flags left by the previous row must go before the next
    // one is judged.
    f.carn->OnReset = f.carn->OnAttack = f.carn->IsConstrained = false;
    // A death state is silent while IsDead is set, so a flag left over from one death row would
    // mute the next.
    f.carn->IsDead = false;
    f.carn->IsOnGround = c.ground;
    f.carn->currframe = static_cast<float>(c.slot);
    // No slot is -1, so the sound gate cannot take this slot as already played.
    f.carn->lastframe = -1.0f;
    f.carn->RunStateChain(f.state(c.state, c.t));
    EXPECT_EQ(f.carn->OnReset, c.reset);
    EXPECT_EQ(f.carn->OnAttack, c.attack);
    EXPECT_EQ(f.carn->IsConstrained, c.constrained);
    std::vector<std::string> got = played(f);
    // Must stop the test on a mismatch, because the loop below indexes c.clips by the number of
    // clips played. An empty list demands silence.
    ASSERT_EQ(got.size(), c.clips.size());
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_NE(c.clips[i].find(got[i]), std::string::npos) << got[i];
  }
}

// Plays whole cycles instead of single calls, to check what carries over from one loop of a state
// to the next: the slot gate within a cycle, and IsDead between cycles.
TEST(SpeciesFrameChain, DeathSoundsOnceSetsDeadAndGettingUpClearsIt) {
  CarnFixture f;
  f.carn->IsOnGround = true;
  auto run_cycle = [&](const char* state) {
    f.carn->lastframe = -1.0f;
    for (int slot = 0; slot < 15; ++slot)
      for (int step = 0; step < 3; ++step) {  // several physics steps per slot
        // The slot stays the same for three calls, as when physics runs faster than the animation.
        // Only the first call may sound, so 45 calls yield just two clips.
        f.carn->currframe = static_cast<float>(slot);
        f.carn->RunStateChain(f.state(state, slot / 15.0f));
      }
  };
  run_cycle("Die1");
  std::vector<std::string> got = played(f);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[0] == "Carn3" || got[0] == "Carn4");
  EXPECT_EQ(got[1], "Largestep");
  EXPECT_TRUE(f.carn->IsDead);

  clear_plays(f);
  // run_cycle has reset lastframe, so the slot gate cannot explain the silence; IsDead, still set
  // from the first cycle, does.
  run_cycle("Die1");  // the next loop of the death state is silent
  EXPECT_TRUE(played(f).empty());

  run_cycle("Die1-");
  got = played(f);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0] == "Carn1" || got[0] == "Carn2");
  EXPECT_FALSE(f.carn->IsDead);
}

// Calls PlaySound directly to pin down its gate: the requested slot must equal currframe and must
// differ from lastframe, and a recognised event then stores the slot in lastframe.
TEST(SpeciesFrameSound, GateOnFrameSlots) {
  CarnFixture f;
  engine::AudioSource* step_source = f.carn->source[1].get();
  // Far outside the step pitch range of 0.75 to 1.25, so the range checks below can pass only if
  // PlaySound rewrote the pitch.
  step_source->set_pitch(7.0f);

  // In the air "Step" plays nothing but sets the pitch and consumes its slot.
  f.carn->IsOnGround = f.carn->IsOnWater = f.carn->IsInWater = false;
  f.carn->currframe = 6.0f;
  f.carn->lastframe = -1.0f;
  f.carn->PlaySound("Step", 6);
  EXPECT_TRUE(played(f).empty());
  EXPECT_EQ(f.carn->lastframe, 6.0f);
  EXPECT_GE(step_source->pitch(), 0.75f);
  EXPECT_LE(step_source->pitch(), 1.25f);

  // Two events at one slot: only the first sounds; another slot or a foreign name does nothing.
  f.carn->IsOnGround = true;
  f.carn->lastframe = -1.0f;
  // Bite stores 6 in lastframe, which blocks the Step at 6. The Step at 7 fails because currframe
  // is still 6.
  f.carn->PlaySound("Bite", 6);
  f.carn->PlaySound("Step", 6);
  f.carn->PlaySound("Step", 7);
  f.carn->currframe = 8.0f;
  f.carn->PlaySound("Chew", 8);
  // Still 6 although currframe is 8: an unknown event name does not use up its slot.
  EXPECT_EQ(f.carn->lastframe, 6.0f);
  EXPECT_EQ(played(f), std::vector<std::string>{"Bite"});

  // The medium picks the step clip.
  struct Medium {
    bool in, on, ground;
    const char* clip;
  } media[] = {{true, true, true, "Waterflush"}, {false, true, true, "Largesplash"}, {false, false, true, "Bigstep"}};
  // The flags overlap on purpose, which shows the priority: in water beats on water, and on water
  // beats ground. currframe is still 8 from above, so slot 8 matches as long as lastframe is reset
  // for each medium.
  for (const Medium& m : media) {
    clear_plays(f);
    f.carn->IsInWater = m.in;
    f.carn->IsOnWater = m.on;
    f.carn->IsOnGround = m.ground;
    f.carn->lastframe = -1.0f;
    f.carn->PlaySound("Step", 8);
    EXPECT_EQ(played(f), std::vector<std::string>{m.clip});
    const auto& p = f.world.system<engine::AudioSystem>()->recording()->plays().back();
    EXPECT_GE(p.volume, 0.25f);
    EXPECT_LE(p.volume, 0.5f);
  }
}

// Compares world rotations, so each bone shows its own bend multiplied onto those of its parents.
// The expected values are literals, apart from products of them, and do not come from the code
// under test.
TEST(SpeciesFrameBends, TurnsMatchGoldenRotations) {
  CarnFixture f;
  Carn& c = *f.carn;
  c.headX = 10.0f;
  c.headY = 20.0f;
  c.spineX = 6.0f;
  c.roll = 4.0f;
  c.lastHit = 30.0f;
  c.ApplyBends();
  // One spine or neck bend: 10 degrees about forward, then -20 about right, in the bone's own axes.
  const engine::Quat ab = engine::Quat::angle_axis(10.0f, {0, 0, 1}) * engine::Quat::angle_axis(-20.0f, {1, 0, 0});
  const engine::Quat golden_ab{-0.17298739f, -0.01513444f, 0.08583165f, 0.98106026f};
  // Guards the literal itself: w is cos 5 times cos 10 degrees, about 0.98106. If the engine's
  // multiplication order or axis signs changed, this would stop the test before the bone checks
  // could mislead.
  ASSERT_TRUE(same_turn(ab, golden_ab));
  engine::Quat spine0 = c.Spine0->transform().rotation();
  engine::Quat spine1 = c.Spine1->transform().rotation();
  engine::Quat spine2 = c.Spine2->transform().rotation();
  EXPECT_TRUE(same_turn(spine0, golden_ab));
  EXPECT_TRUE(same_turn(spine1, golden_ab));  // not bent itself: it carries its parent's turn
  EXPECT_TRUE(same_turn(spine2, golden_ab * golden_ab));
  engine::Quat head_turn = golden_ab;
  // One turn to start with plus five in the loop makes six, one for each bent bone from Spine0 to
  // Head.
  for (int i = 0; i < 5; ++i) head_turn = head_turn * golden_ab;  // Spine0, Spine2, Neck0..2, Head
  EXPECT_TRUE(same_turn(c.Head->transform().rotation(), head_turn));
  const engine::Quat recoil{0.25881905f, 0.0f, 0.0f, 0.96592583f};  // 30 degrees about x
  // The recoil sits on the head's first child and is applied after the head's turn, so it does not
  // show in the head's own rotation.
  EXPECT_TRUE(same_turn(c.Head->transform().child(0)->rotation(), head_turn * recoil));
  const engine::Quat tail{0.0f, 0.0f, 0.05233596f, -0.99862953f};  // -6 about forward
  EXPECT_TRUE(same_turn(c.Tail2->transform().rotation(), tail));
  const engine::Quat hip{-0.03489950f, 0.0f, 0.0f, 0.99939083f};  // -4 about x
  EXPECT_TRUE(same_turn(c.Right_Hips->transform().rotation(), hip));

  // Bends never accumulate once the animator poses again; a dead animal keeps its head unrecoiled.
  CarnFixture g;
  g.carn->IsDead = true;
  // The same hit of 30 that turned the living animal's head child above; here the child has to
  // stay at identity.
  g.carn->lastHit = 30.0f;
  g.carn->ApplyBends();
  EXPECT_TRUE(same_turn(g.carn->Head->transform().child(0)->rotation(), engine::Quat::identity()));
}

// WithClips returns a new table in which the named events get other clips, while row order, pitch
// range and pick mode come from the base table.
TEST(SpeciesFrameSound, SharedTableTakesTheSpeciesClipsInPlace) {
  using species::ClipPick;
  const std::vector<species::SoundRow> base = {
      {"Growl", 0, 1.0f, 1.25f, ClipPick::Random},
      {"Step", 1, 0.75f, 1.25f, ClipPick::StepMedium, {{{"Waterflush"}, {"Largesplash"}, {"Bigstep"}}}},
      {"Food", 0, 1.0f, 1.25f, ClipPick::Random, {{{"Swallow", 0.5f, 0.5f}}}},
  };
  // Food is listed before Growl here, yet the result keeps the base order, so overrides are
  // matched by event name and not by position.
  const std::vector<species::SoundRow> rows =
      species::WithClips(base, {{"Food", {{{"Swallow", 0.1f, 0.1f}}}}, {"Growl", {{{"A"}, {"B"}}}}});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].event, "Growl");
  EXPECT_EQ(rows[0].clips[0].field, "A");
  EXPECT_EQ(rows[0].clips[1].field, "B");
  EXPECT_TRUE(rows[0].clips[2].field.empty());
  EXPECT_FLOAT_EQ(rows[0].pitch_hi, 1.25f);
  EXPECT_EQ(rows[1].clips[2].field, "Bigstep");  // untouched
  EXPECT_EQ(rows[1].pick, ClipPick::StepMedium);
  EXPECT_FLOAT_EQ(rows[2].clips[0].volume_lo, 0.1f);
  EXPECT_TRUE(base[0].clips[0].field.empty()) << "the shared table itself is left alone";
  // A misspelt event would leave the species silent there: refused.
  EXPECT_THROW(species::WithClips(base, {{"Growll", {{{"A"}}}}}), std::invalid_argument);
}
