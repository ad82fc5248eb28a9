// The tail-swinging quadrupeds: the swings that turn the whole body, "Delta", the state chain
// (pushes, flags, sounds), the run lean and its relaxation, the sound table, the bends and feet, the
// harness's pushes and what a template must carry.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "game/creatures/armoured_quadrupeds/anky.hpp"
#include "game/creatures/armoured_quadrupeds/kent.hpp"
#include "game/creatures/armoured_quadrupeds/steg.hpp"
#include "tests/game/creatures/armoured_quadrupeds/horned_fixture.hpp"

using engine::Quat;
using engine::Vec3;
using zevo_test::Horned;
using zevo_test::kHornedDt;
using zevo_test::Tail;
using zevo_test::tail_swing_states;

namespace {

// fmod keeps the sign of its first argument, so a negative yaw is lifted by a full turn: -50
// becomes 310. The result lies in 0 to 360 and can be compared with the wrapped "Turn" parameter.
float yaw_of(const engine::Transform& t) {
  const float y = std::fmod(t.euler_angles().y, 360.0f);
  return y < 0.0f ? y + 360.0f : y;
}

// Ten steps of a swing below nt 0.9 from a level stance facing +z, the ground's orientation
// following "Turn" as the ground step gives it; then one at 0.9.
template <class T>
void check_swing(const std::string& prefix, bool player) {
  // Each swing is checked on a new animal. The expected total is ten steps of 5 degrees, to the
  // right for "AtkB+" and to the left for "AtkB-".
  for (const auto& [state, turn] : {std::pair{"AtkB+", 50.0f}, std::pair{"AtkB-", -50.0f}}) {
    SCOPED_TRACE(prefix + (player ? "Move " : " ") + state);
    Tail<T> f(prefix, player);
    ASSERT_TRUE(f.a->IsSetUp()) << f.a->SetUp();
    f.a->transform().set_rotation(Quat::identity());
    // nt runs from 0.1 in steps of 0.07 to 0.73, so every one of the ten steps lies inside the
    // turning part of the swing.
    for (int i = 0; i < 10; ++i) {
      // Cleared on every pass, so the flags checked after the loop are those the last step raised,
      // not leftovers from an earlier one.
      f.a->OnAttack = f.a->OnTailAttack = false;
      // The chain is called directly, without the ground step, so the orientation it aligns to has
      // to be carried over by hand from the "Turn" the previous pass wrote.
      f.a->normAng = Quat::euler(0.0f, f.a->anm->get_float("Turn"), 0.0f);
      f.a->RunStateChain(f.state(state, 0.1f + 0.07f * static_cast<float>(i)));
    }
    // A left swing ends at 360 - 50 = 310, because both the measured yaw and "Turn" are expected
    // in wrapped form.
    const float want = turn < 0.0f ? 360.0f + turn : turn;
    EXPECT_NEAR(yaw_of(f.a->transform()), want, 1e-2f);
    EXPECT_NEAR(f.a->anm->get_float("Turn"), want, 1e-2f);
    EXPECT_TRUE(f.a->OnTailAttack);
    EXPECT_TRUE(f.a->OnAttack);
    f.a->OnAttack = f.a->OnTailAttack = false;
    f.a->normAng = Quat::euler(0.0f, f.a->anm->get_float("Turn"), 0.0f);
    const Quat before = f.a->transform().rotation();
    // From 0.9 the turn and the strike end together: OnAttack stays down, while OnTailAttack still
    // marks the state as a tail attack.
    f.a->RunStateChain(f.state(state, 0.9f));
    EXPECT_LT(engine::angle(f.a->transform().rotation(), before), 1e-3f) << "no turn from nt 0.9";
    EXPECT_FALSE(f.a->OnAttack);
    EXPECT_TRUE(f.a->OnTailAttack);
    if (!player) continue;
    // The run-time test on player does not stop the AI instantiations from compiling this block.
    // The compile-time test does, since the harness call and the stick belong to the player
    // classes.
    if constexpr (std::is_base_of_v<PlayerHarness, T>) {
      // All three components start non-zero, so the check shows that only the horizontal ones are
      // cleared and the fall of -2 is kept.
      f.body->set_velocity({3.0f, -2.0f, 4.0f});
      f.w.input.controller().set_stick({0.0f, 0.0f});
      f.a->MoveFixedUpdate(f.state(state, 0.5f));
      EXPECT_EQ(f.body->velocity(), (Vec3{0.0f, -2.0f, 0.0f})) << "the stick centred stops the body";
    }
  }
}

}  // namespace

TEST(TailSwing, SwingsTurnTheBodyFiveDegreesAStepBelowNt09) {
  check_swing<Kent>("Kent", false);
  check_swing<KentMove>("Kent", true);
  check_swing<Anky>("Anky", false);
  check_swing<StegMove>("Steg", true);
}

// "Delta" is the last turn angle truncated toward zero, written before the step's flags are cleared
// (OnTailAttack among them).
TEST(TailSwing, DeltaTruncatesTowardZeroAndTheStepClearsTheStrike) {
  // 37.9 with both signs tells truncation from the alternatives: rounding would give 38 and -38,
  // and flooring would give -38 for the negative angle.
  for (float d : {37.9f, -37.9f}) {
    Tail<Kent> f("Kent", false);
    ASSERT_TRUE(f.a->IsSetUp()) << f.a->SetUp();
    f.a->IsActive = true;
    f.a->AnimSpeed = 1.0f;
    f.a->delta = d;
    // Raised by hand, so finding it false after the step proves that it was cleared and that the
    // chain did not raise it again in this pose.
    f.a->OnTailAttack = true;
    f.a->on_fixed_step();
    EXPECT_EQ(f.a->anm->get_int("Delta"), d > 0.0f ? 37 : -37);
    EXPECT_FALSE(f.a->OnTailAttack);
  }
}

namespace {

// One chain step: state and nt at a slot -> the push (in units of force; + forward, x sideways),
// whether the step turned the body (a hold), the flags and the clips ("A|B": either).
struct ChainCase {
  // State name without the animal's prefix; nt is the position within the clip, and slot goes into
  // currframe, which decides the sound that is due.
  const char* state;
  float nt;
  int slot;
  Vec3 push;
  // Needed only for steps that hold without pushing. A row with a push is expected to turn the
  // body as well, whatever this says.
  bool turned;
  bool reset, attack, tail, constrained;
  // One entry for each clip, in the order played. An empty list demands silence.
  std::vector<std::string> clips;
};

// Runs every row on the same animal, so all state a row could inherit is reset first. With pushes
// false, as for the player classes, the chain must neither move nor turn the body, while flags and
// sounds must still match the table.
template <class T>
void check_chain(Tail<T>& f, const std::vector<ChainCase>& cases, bool pushes) {
  ASSERT_TRUE(f.a->IsSetUp()) << f.a->SetUp();
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(std::string(c.state) + " nt " + std::to_string(c.nt) + " slot " + std::to_string(c.slot));
    f.clear();
    f.a->OnReset = f.a->OnAttack = f.a->OnTailAttack = f.a->IsConstrained = false;
    // The death rows set this, and an animal already dead makes no death sound, so a later death
    // row would fail without the reset.
    f.a->IsDead = false;
    f.a->IsOnGround = true;
    f.a->currframe = static_cast<float>(c.slot);
    // Marks the slot as unused. Neighbouring rows often share slot 9, and with lastframe still at
    // 9 the second of them would be silent.
    f.a->lastframe = -1.0f;
    const auto step = f.chain(c.state, c.nt);
    // The push is a force held for one step, so the expected velocity is the push times the step
    // length: "Walk" gives 15 x kHornedDt along +z.
    EXPECT_NEAR((step.v - (pushes ? c.push * kHornedDt : Vec3{})).length(), 0.0f, 1e-3f) << step.v;
    EXPECT_EQ(step.turned, pushes && (c.turned || c.push.length() > 0.0f));
    EXPECT_EQ(f.a->OnReset, c.reset);
    EXPECT_EQ(f.a->OnAttack, c.attack);
    EXPECT_EQ(f.a->OnTailAttack, c.tail);
    EXPECT_EQ(f.a->IsConstrained, c.constrained);
    const std::vector<zevo_test::PlayedClip> got = f.played();
    // Fatal on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(got.size(), c.clips.size());
    // The bars around both strings force a whole-name match: "|Kent2|" is found in
    // "|Kent1|Kent2|Kent3|", but a shortened name such as "Kent" is not.
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_NE(("|" + c.clips[i] + "|").find("|" + got[i].clip + "|"), std::string::npos) << got[i].clip;
  }
}

// Builds the alternatives for a randomly drawn voice: voice("Kent", 3) gives "Kent1|Kent2|Kent3",
// so any of the three passes.
std::string voice(const std::string& p, int n) {
  std::string v;
  for (int i = 1; i <= n; ++i) v += (i > 1 ? "|" : "") + p + std::to_string(i);
  return v;
}

// The table shared by the three animals. They differ here in their voice clips and in whether
// "AtkGrowl" counts as a strike.
std::vector<ChainCase> chain_cases(const std::string& p, int voices, bool growlStrikes) {
  const std::string v = voice(p, voices);
  const Vec3 fwd{0, 0, 1};
  // Several rows come in pairs around a limit: "Step2" pushes at 0.8 but not at 0.81, and "ToEatC"
  // pushes and sounds at 0.89 but does neither at 0.9.
  std::vector<ChainCase> cases = {
      {"Idle1A", 0.3f, 2, {}, true, false, false, false, false, {}},
      {"Step1", 0.5f, 9, {}, false, false, false, false, false, {"Medstep"}},
      {"Step2", 0.8f, 9, fwd * 15.0f, false, false, false, false, false, {"Medstep"}},
      {"Step2", 0.81f, 9, {}, false, false, false, false, false, {"Medstep"}},
      {"Walk", 0.3f, 13, fwd * 15.0f, false, false, false, false, false, {"Medstep"}},
      {"WalkGrowl", 0.1f, 1, fwd * 15.0f, false, false, false, false, false, {v}},
      {"ToEatA", 0.5f, 9, fwd * 15.0f, false, false, false, false, false, {"Medstep"}},
      {"ToEatC", 0.89f, 9, fwd * 15.0f, false, false, false, false, false, {"Medstep"}},
      {"ToEatC", 0.9f, 9, {}, false, false, false, false, false, {}},
      {"Run", 0.2f, 9, fwd * 60.0f, false, false, false, false, false, {"Medstep"}},
      {"RunGrowl", 0.1f, 2, fwd * 60.0f, false, false, false, false, false, {v}},
      {"ToIdle1C", 0.5f, 9, fwd * -15.0f, false, false, false, false, false, {"Medstep"}},
      {"Strafe1-", 0.5f, 5, Vec3{8, 0, 0}, false, false, false, false, false, {"Medstep"}},
      {"Strafe1+", 0.5f, 12, Vec3{-8, 0, 0}, false, false, false, false, false, {"Medstep"}},
      {"Strafe2+", 0.5f, 5, Vec3{8, 0, 0}, false, false, false, false, false, {"Medstep"}},
      {"AtkIdle", 0.5f, 2, {}, true, false, false, true, false, {}},
      {"AtkA", 0.5f, 3, {}, true, false, true, true, false, {"Sniff1"}},
      {"AtkB+", 0.95f, 8, {}, true, false, false, true, false, {"Largestep"}},
      {"Die1", 0.1f, 2, {}, true, true, false, false, false, {v}},
      {"Die2", 0.7f, 10, {}, true, true, false, false, false, {"Largestep"}},
      {"EatB", 0.5f, 8, {}, false, false, false, false, false, {"Chew"}},
      {"EatC", 0.5f, 8, {}, false, true, false, false, false, {}},
      {"SitIdle", 0.5f, 2, {}, false, false, false, false, true, {}},
      {"Sleep", 0.5f, 2, {}, false, true, false, false, true, {"Idleherb"}},
      {"SitGrowl", 0.5f, 8, {}, false, false, false, false, true, {"Medstep"}},
      {"Idle2B", 0.5f, 2, {}, false, false, false, false, false, {v}},
      {"Idle2C", 0.5f, 1, {}, false, true, false, false, false, {"Sniff1"}},
      {"Die1-", 0.5f, 3, {}, false, false, false, false, false, {v}},
  };
  // "AtkGrowl": the Ankylosaurus strikes with it (and thuds at 7), the others only growl.
  cases.push_back({"AtkGrowl", 0.5f, 2, {}, true, false, growlStrikes, true, false, {v}});
  // Slot 7 separates the two kinds: the striking growl thuds there, the plain one is silent. Both
  // branches name the vector type so that the conditional has a single type.
  cases.push_back({"AtkGrowl", 0.5f, 7, {}, true, false, growlStrikes, true, false,
                   growlStrikes ? std::vector<std::string>{"Largestep"} : std::vector<std::string>{}});
  return cases;
}

}  // namespace

TEST(TailSwingChain, RowsOfEachMemberAiAndPlayer) {
  {
    Tail<Kent> ai("Kent", false);
    check_chain(ai, chain_cases("Kent", 3, false), true);
    Tail<KentMove> player("Kent", true);
    check_chain(player, chain_cases("Kent", 3, false), false);
  }
  {
    Tail<Anky> ai("Anky", false);
    check_chain(ai, chain_cases("Anky", 4, true), true);
    Tail<AnkyMove> player("Anky", true);
    check_chain(player, chain_cases("Anky", 4, true), false);
  }
  // StegMove is not run through the table: it turns in its strike states, while the table's player
  // mode expects no turn in any row.
  Tail<Steg> ai("Steg", false);
  check_chain(ai, chain_cases("Steg", 3, false), true);
}

// The Stegosaurus's player holds through a strike: on a slope it keeps turning toward the ground's
// orientation every step; the Kentrosaurus's player does not.
TEST(TailSwingChain, OnlyTheStegosaurusPlayerHoldsInAStrike) {
  // The steps below are taken at nt 0.95, past the end of the swing's own turn, so a turn seen in
  // "AtkB-" or "AtkB+" comes from the hold.
  Tail<StegMove> steg("Steg", true);
  ASSERT_TRUE(steg.a->IsSetUp()) << steg.a->SetUp();
  Tail<KentMove> kent("Kent", true);
  ASSERT_TRUE(kent.a->IsSetUp()) << kent.a->SetUp();
  for (const char* st : {"AtkIdle", "AtkA", "AtkGrowl", "AtkB-", "AtkB+"}) {
    SCOPED_TRACE(st);
    EXPECT_TRUE(steg.chain(st, 0.95f).turned);
    EXPECT_FALSE(kent.chain(st, 0.95f).turned);
  }
}

// A death entered already dead holds and stays silent; a dead animal still runs the medium, the chain
// and the look-at.
TEST(TailSwingChain, DeadAnimalsHoldSilentlyAndStillRunTheirStep) {
  Tail<Kent> f("Kent", false);
  ASSERT_TRUE(f.a->IsSetUp()) << f.a->SetUp();
  // Set before the chain runs. The same state, nt and slot on a living animal plays a voice clip,
  // so the silence below is due to this flag alone.
  f.a->IsDead = true;
  f.a->currframe = 2.0f;
  f.a->lastframe = -1.0f;
  f.clear();
  const auto step = f.chain("Die1", 0.1f);
  EXPECT_TRUE(step.turned);
  EXPECT_TRUE(f.a->OnReset);
  EXPECT_TRUE(f.played().empty());
  // The second half runs the whole fixed step instead of the chain alone. Each value below is
  // first set to something the step must change, so an unchanged one shows a part that did not
  // run.
  f.a->Health = 0.0f;
  f.a->IsActive = true;
  f.a->AnimSpeed = 1.0f;
  f.a->anm->set_int("Idle", 3);
  // The direct chain call above left this true, so it has to be lowered before it can prove that
  // the step reached the chain.
  f.a->OnReset = false;
  f.a->IsOnGround = true;
  f.body->set_linear_damping(0.0f);
  f.a->roll = 10.0f;
  f.a->anm->play("Kent|Die1", 0.5f);
  f.a->on_fixed_step();
  EXPECT_EQ(f.a->anm->get_int("Idle"), -1);
  EXPECT_GT(f.body->linear_damping(), 0.0f) << "the medium step damped the body on the ground";
  EXPECT_TRUE(f.a->OnReset) << "the chain ran on Die1";
  EXPECT_LT(f.a->roll, 10.0f) << "the look-at eased the lean back after the reset";
}

// The run lean: from 20 with spineX 5 the next step gives 23, held at 20; the Ankylosaurus relaxes it
// after animation, by Ang_T of the way, before the legs bend.
TEST(TailSwingLean, RunLeanAndTheAnkylosaurusRelaxation) {
  Tail<Kent> k("Kent", false);
  ASSERT_TRUE(k.a->IsSetUp()) << k.a->SetUp();
  k.a->roll = 20.0f;
  k.a->spineX = 5.0f;
  k.a->RunStateChain(k.state("Run", 0.3f));
  EXPECT_FLOAT_EQ(k.a->roll, 20.0f);
  // From zero the lean is far from its cap, so the plain effect of one step shows: spineX 5 gives
  // a lean of 5.
  k.a->roll = 0.0f;
  k.a->RunStateChain(k.state("RunGrowl", 0.3f));
  EXPECT_FLOAT_EQ(k.a->roll, 5.0f);
  k.a->ApplyBends();
  EXPECT_FLOAT_EQ(k.a->roll, 5.0f) << "the Kentrosaurus keeps its lean";
  Tail<Anky> a("Anky", false);
  ASSERT_TRUE(a.a->IsSetUp()) << a.a->SetUp();
  a.a->roll = 0.0f;
  a.a->spineX = 5.0f;
  // Half way per call: ApplyBends takes the lean from 5 to 2.5, and the hips then bend by -2.5
  // about x. Bending before relaxing would give -5.
  a.a->Ang_T = 0.5f;
  a.a->RunStateChain(a.state("Run", 0.3f));
  EXPECT_FLOAT_EQ(a.a->roll, 5.0f);
  engine::Transform& hips = zevo_test::bone(*a.a, "Right_Hips");
  const Quat before = hips.local_rotation();
  a.a->ApplyBends();
  EXPECT_FLOAT_EQ(a.a->roll, 2.5f);
  EXPECT_TRUE(zevo_test::same_turn(hips.local_rotation(), before * Quat::euler(-2.5f, 0.0f, 0.0f)))
      << "the hips bend by the relaxed lean";
  // Each round adds lean in the chain and takes half of it away in ApplyBends, so the lean settles
  // instead of climbing to the cap. The Kentrosaurus is still at 5 for the comparison.
  for (int i = 0; i < 20; ++i) {
    a.a->RunStateChain(a.state("Run", 0.3f));
    a.a->ApplyBends();
  }
  EXPECT_LT(a.a->roll, k.a->roll) << "the lean settles below the Kentrosaurus's";
}

// Sources and clips: the Ankylosaurus's death thud tuned on the voice, played on the body; its
// player's ground steps louder; a step aloft plays nothing and uses up its slot.
TEST(TailSwingSounds, SourcesVolumesAndTheStepAloft) {
  Tail<Anky> a("Anky", false);
  ASSERT_TRUE(a.a->IsSetUp()) << a.a->SetUp();
  // Sources 0 and 1 are the voice and the body. A tuned source ends at 1.0 or above, so one still
  // at 0.5 was left alone.
  a.a->source[0]->set_pitch(0.5f);
  a.a->source[1]->set_pitch(0.5f);
  a.clear();
  a.a->currframe = 12.0f;
  a.a->lastframe = -1.0f;
  a.a->PlaySound("Die", 12);
  EXPECT_GE(a.a->source[0]->pitch(), 1.0f);
  EXPECT_EQ(a.a->source[1]->pitch(), 0.5f);
  ASSERT_EQ(a.played().size(), 1u);
  EXPECT_EQ(a.played()[0].clip, "Largestep");
  EXPECT_TRUE(a.a->IsDead);
  Tail<Kent> k("Kent", false);
  k.a->source[0]->set_pitch(0.5f);
  k.a->currframe = 12.0f;
  k.a->lastframe = -1.0f;
  k.a->PlaySound("Die", 12);
  EXPECT_EQ(k.a->source[0]->pitch(), 0.5f) << "the others tune the body";
  EXPECT_GE(k.a->source[1]->pitch(), 1.0f);

  // The volume is drawn anew for each step, so 40 draws are reduced to their lowest and highest.
  // The starting values lie outside the possible range, and at(0) throws if a step was silent.
  auto step_volumes = [](auto& f) {
    float lo = 10.0f, hi = -10.0f;
    for (int i = 0; i < 40; ++i) {
      f.clear();
      f.a->IsOnGround = true;
      f.a->currframe = 3.0f;
      f.a->lastframe = -1.0f;
      f.a->PlaySound("Step", 3);
      lo = std::min(lo, f.played().at(0).volume);
      hi = std::max(hi, f.played().at(0).volume);
    }
    return std::pair{lo, hi};
  };
  Tail<AnkyMove> am("Anky", true);
  ASSERT_TRUE(am.a->IsSetUp()) << am.a->SetUp();
  const auto [plo, phi] = step_volumes(am);
  EXPECT_GE(plo, 0.75f);
  EXPECT_LE(phi, 1.0f);
  // This animal is already dead from the "Die" call above, and its ground steps still sound, at
  // the AI's lower volume.
  const auto [alo, ahi] = step_volumes(a);
  EXPECT_GE(alo, 0.25f);
  EXPECT_LE(ahi, 0.5f);

  k.clear();
  k.a->IsOnGround = k.a->IsOnWater = k.a->IsInWater = false;
  k.a->currframe = 7.0f;
  k.a->lastframe = -1.0f;
  k.a->PlaySound("Step", 7);
  // Back on the ground with lastframe untouched: the second call is silent only because the first,
  // aloft, already used slot 7.
  k.a->IsOnGround = true;
  k.a->PlaySound("Step", 7);
  EXPECT_TRUE(k.played().empty()) << "nothing aloft, and the slot is used up";
}

// Golden bends: headX 20, headY 10, Yaw_Max 25, spineX 5, spineY 4, roll 4, lastHit 10.
TEST(TailSwingBends, EachBoneTurnsByItsGoldenRotation) {
  Tail<Steg> f("Steg", false);
  ASSERT_TRUE(f.a->IsSetUp()) << f.a->SetUp();
  f.a->Yaw_Max = 25.0f;
  f.a->headX = 20.0f;
  f.a->headY = 10.0f;
  f.a->spineX = 5.0f;
  f.a->spineY = 4.0f;
  f.a->roll = 4.0f;
  f.a->lastHit = 10.0f;
  // Tail: (spineY, spineY x spineX / Yaw_Max, -spineX) = (4, 0.8, -5).
  const Quat tail = Quat::euler(4.0f, 0.8f, -5.0f);
  const Quat neck{0.097690f, 0.053338f, 0.166579f, 0.979726f};
  // The sine of 2 degrees is 0.034899, half of a 4 degree turn: the hips turn by -roll about x,
  // the left arm by 4 degrees about y.
  const Quat hips{-0.034899f, 0.0f, 0.0f, 0.999391f}, leftArm1{0.0f, 0.034899f, 0.0f, 0.999391f};
  struct Case {
    std::string bone;
    Quat turn;
  };
  // "Tail6" is listed with no turn to show that the tail's bend has ended by there.
  const std::vector<Case> cases = {{"Neck0", neck},     {"Head", neck},       {"Tail0", tail},
                                   {"Tail5", tail},     {"Tail6", Quat::identity()}, {"Right_Hips", hips},
                                   {"Right_Arm0", hips}, {"Left_Arm1", leftArm1}};
  // Local rotations are taken before the bends, so each bone is judged by its own turn and not by
  // what its parents pass down.
  std::vector<Quat> before;
  for (const Case& c : cases) before.push_back(zevo_test::bone(*f.a, c.bone).local_rotation());
  f.a->ApplyBends();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].bone);
    EXPECT_TRUE(zevo_test::same_turn(zevo_test::bone(*f.a, cases[i].bone).local_rotation(), before[i] * cases[i].turn))
        << zevo_test::bone(*f.a, cases[i].bone).local_rotation();
  }
}

// The feet offset is the member's factor times its size, and a zero Yaw_Max is refused.
TEST(TailSwingFeet, OffsetPerSizeAndTheSetUpRefusals) {
  EXPECT_FLOAT_EQ(KentRows().FeetOffset, -0.3f);
  EXPECT_FLOAT_EQ(AnkyRows().FeetOffset, -0.4f);
  EXPECT_FLOAT_EQ(StegMoveRows().FeetOffset, -0.5f);
  Tail<Anky> f("Anky", false);
  ASSERT_TRUE(f.a->IsSetUp()) << f.a->SetUp();
  f.w.world.template find_first<Manager>()->UseIK = true;
  f.a->size = 1.0f;
  f.a->IsActive = true;
  f.a->IsVisible = true;
  const engine::Transform& hand = zevo_test::bone(*f.a, "Right_Hand");
  const float handLength = engine::distance(hand.position(), hand.child(0)->child(0)->position());
  // The expected sole lies below the wrist along the body's up axis, by the hand's length less the
  // 0.4 offset at size 1. A hand 0.5 long would put it 0.1 below.
  const Vec3 sole = hand.position() - f.a->transform().up() * (handLength - 0.4f);
  f.a->on_after_animation();
  EXPECT_NEAR((f.a->quad_va1 - sole).length(), 0.0f, 1e-4f);
  engine::LogCapture log;
  // SetUp can be called again on a working animal. It returns the reason for a refusal, or an
  // empty string on success.
  f.a->Yaw_Max = 0.0f;
  EXPECT_NE(f.a->SetUp().find("Yaw_Max"), std::string::npos) << "the tail's twist divides by it";
  Tail<StegMove> s("Steg", true);
  ASSERT_EQ(s.a->SetUp(), "");
  engine::Transform& ankle = zevo_test::bone(*s.a, "Right_Foot");
  // Removes the second bone below the ankle, which foot placement needs. The earlier success does
  // not stick: the next SetUp names the fault and IsSetUp turns false.
  s.w.world.destroy(&ankle.child(0)->child(0)->node());
  s.w.Seconds(0.02);
  const std::string why = s.a->SetUp();
  EXPECT_NE(why.find("Quad foot placement needs child 0 of bone"), std::string::npos) << why;
  EXPECT_FALSE(s.a->IsSetUp());
}

TEST(TailSwingHarness, PushesByControlGateAndGround) {
  using zevo_test::Along;
  using zevo_test::StickCase;
  // Control 0 pushes along the body, so a stick straight to the side gives nothing and a backward
  // one a negative push. Control 1 pushes where the stick points relative to the camera, so
  // pulling back still gives a positive factor.
  const StickCase cases[] = {
      {"Kent", 0, 0.0f, 0.3f, "Walk", true, Along::Body, 0.2f},
      {"Kent", 0, 0.0f, 1.0f, "Walk", true, Along::Body, 0.2f},
      {"Kent", 0, 0.0f, 1.0f, "Run", true, Along::Body, 1.0f},
      {"Kent", 0, 0.0f, -0.6f, "Run", true, Along::Body, -0.3f},
      {"Kent", 0, 1.0f, 0.0f, "Run", true, Along::Body, 0.0f},
      {"Anky", 0, 0.0f, 1.0f, "Run", false, Along::Body, 0.2f},
      {"Anky", 1, 0.0f, -1.0f, "Run", true, Along::Camera, 0.3f},
      {"Kent", 1, 0.0f, -1.0f, "Run", true, Along::Camera, 1.0f},
      {"Steg", 0, 0.0f, 0.4f, "Step2", true, Along::Body, 0.3f},
  };
  for (const StickCase& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + " control " + std::to_string(c.control) + " stick " + std::to_string(c.x) +
                 "," + std::to_string(c.y) + " " + c.state + (c.ground ? "" : " aloft"));
    const std::string p = c.prefix;
    // The class is a template argument and cannot be chosen from a string at run time, hence one
    // line per animal. A row with any other prefix would run no check at all.
    if (p == "Kent") zevo_test::run_stick<KentMove>(c, &tail_swing_states());
    if (p == "Anky") zevo_test::run_stick<AnkyMove>(c, &tail_swing_states());
    if (p == "Steg") zevo_test::run_stick<StegMove>(c, &tail_swing_states());
  }
}
