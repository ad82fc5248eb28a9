// The horned quadrupeds: their state chains (pushes, flags, sounds), the sound table, the death
// cycle, the bends, the feet offset per unit of size, the harness's pushes and each class's life from
// its content template.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/rpg/player.hpp"
#include "tests/game/creatures/armoured_quadrupeds/horned_fixture.hpp"

using engine::Vec3;
using zevo_test::Horned;
using zevo_test::ChainCase;
using zevo_test::check_chain;
using zevo_test::kHornedDt;

namespace {

// Gives the four growl clips in the form check_chain searches. It puts bars round both this list
// and the played clip's name, so "Styra3" matches as a whole entry, and the test does not depend
// on which growl was picked.
std::string voice(const std::string& p) { return p + "1|" + p + "2|" + p + "3|" + p + "4"; }

// The two-set chain, with the member's walking push.
std::vector<ChainCase> two_set_cases(const std::string& p, float walk) {
  const std::string v = voice(p);
  // Pushes are forces along the body, which check_chain multiplies by the 0.02 step: 100 becomes a
  // speed of 2. After the push come turned, OnReset, OnAttack and IsConstrained. An empty push
  // with turned true means a zero push that still turns the body; with turned false the body must
  // not turn at all. An empty clip list demands silence. Rows of one state on both sides of a time
  // pin the edge of its push: Step2 pushes at 0.8 and no longer at 0.81.
  const Vec3 fwd{0, 0, 1};
  return {
      {"Step1", 0.5f, 9, {}, false, false, false, false, {"Medstep"}},
      {"Step2", 0.8f, 9, fwd * walk, false, false, false, false, {"Medstep"}},
      {"Step2", 0.81f, 9, {}, false, false, false, false, {"Medstep"}},
      {"Walk", 0.3f, 6, fwd * walk, false, false, false, false, {"Medstep"}},
      {"WalkGrowl", 0.1f, 1, fwd * walk, false, false, false, false, {v}},
      {"ToIdle2C", 0.5f, 9, fwd * walk, false, false, false, false, {"Medstep"}},
      {"StepAtk1", 0.2f, 2, fwd * 100.0f, false, false, true, false, {v}},
      {"StepAtk1", 0.4f, 3, {}, true, false, true, false, {"Medstep"}},
      {"StepAtk2", 0.3f, 6, fwd * 100.0f, false, false, true, false, {"Medstep"}},
      {"Run", 0.2f, 3, fwd * 100.0f, false, false, false, false, {"Medstep"}},
      {"RunGrowl", 0.1f, 2, fwd * 100.0f, false, false, false, false, {v}},
      {"RunAtk1", 0.9f, 6, fwd * 100.0f, false, false, true, false, {"Medstep"}},
      {"RunAtk2", 0.4f, 6, fwd * 100.0f, false, false, true, false, {"Slip"}},
      {"RunAtk2", 0.5f, 2, {}, false, false, false, false, {}},
      {"Step1-", 0.5f, 9, fwd * -10.0f, false, false, false, false, {"Medstep"}},
      {"ToSit1", 0.5f, 9, fwd * -10.0f, false, false, false, false, {"Medstep"}},
      {"Strafe1-", 0.5f, 5, Vec3{8, 0, 0}, false, false, false, false, {"Medstep"}},
      {"Strafe2-", 0.5f, 12, Vec3{-8, 0, 0}, false, false, false, false, {"Medstep"}},
      {"Idle1A", 0.3f, 2, {}, true, false, false, false, {}},
      {"Idle2A", 0.7f, 2, {}, true, false, false, false, {}},
      {"Die1", 0.1f, 2, {}, true, true, false, false, {v}},
      {"Die2", 0.7f, 10, {}, true, true, false, false, {"Largestep"}},
      {"EatA", 0.5f, 10, {}, false, false, false, false, {"Chew"}},
      {"EatC", 0.5f, 10, {}, false, true, false, false, {}},
      {"SitIdle", 0.5f, 2, {}, false, false, false, true, {}},
      {"Sleep", 0.5f, 2, {}, false, true, false, true, {"Idleherb"}},
      {"SitGrowl", 0.5f, 2, {}, false, false, false, true, {v}},
      {"Idle1B", 0.5f, 3, {}, false, false, false, false, {"Slip"}},
      {"Idle1C", 0.5f, 9, {}, false, false, false, false, {"Sniff2"}},
      {"Idle1D", 0.5f, 11, {}, false, false, false, false, {"Medstep"}},
      {"Idle2C", 0.5f, 1, {}, false, true, false, false, {"Sniff2"}},
      {"IdleAtk2", 0.5f, 5, {}, false, false, true, false, {"Medstep"}},
      {"Die2-", 0.5f, 3, {}, false, false, false, false, {v}},
  };
}

}  // namespace

// Runs the same rows on the AI and the player class of each animal. The last argument tells them
// apart: with false, check_chain expects neither speed nor turn whatever the row says, yet still
// the row's flags and clips. Of the two animals only the walking push differs, 15 against 18, or
// 0.3 against 0.36 after one step, well beyond the tolerance of 0.001.
TEST(HornedChain, TwoSetRowsOfStyracosaurusAndTriceratops) {
  {
    Horned<Styra> ai("Styra", false);
    check_chain(ai, two_set_cases("Styra", 15.0f), true);
    // The fixture adds "Move" to the template's name itself, so the prefix stays plain here and
    // still fits the names of states and clips.
    Horned<StyraMove> player("Styra", true);
    check_chain(player, two_set_cases("Styra", 15.0f), false);
  }
  Horned<Tric> ai("Tric", false);
  check_chain(ai, two_set_cases("Tric", 18.0f), true);
  Horned<TricMove> player("Tric", true);
  check_chain(player, two_set_cases("Tric", 18.0f), false);
}

TEST(HornedChain, OneSetRowsOfProtoceratops) {
  const std::string v = voice("Proto");
  const Vec3 fwd{0, 0, 1};
  // Unlike the two-set rows, both Die and Die- expect IsConstrained. RunAtk2 is taken on both
  // sides of its limit: at 0.45 it pushes and attacks, at 0.5 with the same slot it does neither
  // and makes no sound.
  const std::vector<ChainCase> cases = {
      {"IdleA", 0.3f, 2, {}, true, false, false, false, {}},
      {"Die", 0.1f, 2, {}, true, true, false, true, {v}},
      {"Walk", 0.3f, 13, fwd * 15.0f, false, false, false, false, {"Smallstep"}},
      {"WalkGrowl", 0.1f, 1, fwd * 15.0f, false, false, false, false, {v}},
      {"Run", 0.3f, 3, fwd * 80.0f, false, false, false, false, {"Smallstep"}},
      {"RunAtk1", 0.95f, 2, fwd * 80.0f, false, false, true, false, {v}},
      {"RunAtk2", 0.45f, 6, fwd * 80.0f, false, false, true, false, {"Slip"}},
      {"RunAtk2", 0.5f, 6, {}, false, false, false, false, {}},
      {"Walk-", 0.3f, 11, fwd * -15.0f, false, false, false, false, {"Smallstep"}},
      {"WalkGrowl-", 0.3f, 1, fwd * -15.0f, false, false, false, false, {v}},
      {"Strafe-", 0.3f, 5, Vec3{8, 0, 0}, false, false, false, false, {"Smallstep"}},
      {"Strafe+", 0.3f, 12, Vec3{-8, 0, 0}, false, false, false, false, {"Smallstep"}},
      {"ToSit", 0.3f, 2, {}, false, false, false, true, {}},
      {"ToSit-", 0.3f, 2, {}, false, false, false, true, {}},
      {"SitGrowl", 0.3f, 2, {}, false, false, false, true, {v}},
      {"IdleB", 0.3f, 5, {}, false, true, false, true, {"Sniff2"}},
      {"IdleD", 0.3f, 3, {}, false, false, false, false, {"Slip"}},
      {"IdleE", 0.3f, 4, {}, false, false, false, false, {v}},
      {"IdleAtk", 0.3f, 2, {}, false, false, true, false, {v}},
      {"Die-", 0.3f, 3, {}, false, false, false, true, {v}},
  };
  Horned<Proto> ai("Proto", false);
  check_chain(ai, cases, true);
  Horned<ProtoMove> player("Proto", true);
  check_chain(player, cases, false);
}

// Idles and deaths hold the AI's body still with a zero push on every physics step, and the run row
// eases the roll before its push: from 0 toward 10 x spineX by a tenth.
TEST(HornedChain, IdlesPushZeroEveryStepAndTheRunEasesTheRoll) {
  Horned<Styra> f("Styra", false);
  ASSERT_TRUE(f.a->IsSetUp()) << f.a->SetUp();
  for (const char* st : {"Idle1A", "Die1"})
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(st);
      // Samples the state at 0.2, 0.5 and 0.8. chain sets the rotation back to identity and tilts
      // normAng by 20 degrees before each step, so every pass has to turn the body anew; a turn
      // left from an earlier pass cannot satisfy the check.
      const auto step = f.chain(st, 0.2f + 0.3f * static_cast<float>(i));
      EXPECT_TRUE(step.turned);
      EXPECT_NEAR(step.v.length(), 0.0f, 1e-4f);
    }
  f.a->roll = 0.0f;
  f.a->spineX = 1.0f;
  f.a->RunStateChain(f.state("Run", 0.2f));
  // One step moves a tenth of the way from 0 to the target 10 x 1, which gives 1.
  EXPECT_FLOAT_EQ(f.a->roll, 1.0f);
  f.a->roll = 19.9f;
  f.a->spineX = 50.0f;
  f.a->RunStateChain(f.state("StepAtk1", 0.6f));
  // The target is 10 x 50 = 500, so a tenth of the way from 19.9 would be about 67.9, cut to 20.
  // Limiting the target to 20 before easing would give 19.91 and fail here.
  EXPECT_FLOAT_EQ(f.a->roll, 20.0f) << "held within 20 degrees";
  // The player's animal leans the same way.
  Horned<ProtoMove> p("Proto", true);
  p.a->roll = 0.0f;
  p.a->spineX = 1.0f;
  p.a->RunStateChain(p.state("RunGrowl", 0.2f));
  // The rows above expect no push from a player's chain, but its roll must still ease, by the same
  // sum as the AI's.
  EXPECT_FLOAT_EQ(p.a->roll, 1.0f);
}

// Plays each death, replays its fall, loops it again and then gets the animal up, all on one
// fixture. The order matters, since each stage starts from the IsDead that the one before left.
TEST(HornedSounds, DeathSoundsOnceAndGettingUpClearsIt) {
  struct Case {
    const char* prefix;
    const char* die;
    const char* up;
    int fall_slot;
  } cases[] = {{"Styra", "Die1", "Die1-", 12}, {"Styra", "Die2", "Die2-", 10}, {"Tric", "Die1", "Die1-", 12},
               {"Proto", "Die", "Die-", 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + " " + c.die);
    // Generic because each prefix brings its own fixture type. A failed ASSERT inside leaves only
    // this lambda, so the remaining cases still run.
    auto run = [&](auto& f) {
      f.a->IsOnGround = true;
      // Plays a state through slots 0 to 14, with three chain steps in each, as several physics
      // steps can fall within one slot. An event must sound on the first of them only. Clearing
      // happens before the run, so the clips stay recorded afterwards.
      auto cycle = [&](const char* st) {
        f.clear();
        f.a->lastframe = -1.0f;
        for (int slot = 0; slot < 15; ++slot)
          for (int step = 0; step < 3; ++step) {
            f.a->currframe = static_cast<float>(slot);
            f.a->RunStateChain(f.state(st, static_cast<float>(slot) / 15.0f));
          }
        return f.played();
      };
      auto got = cycle(c.die);
      ASSERT_EQ(got.size(), 2u);
      EXPECT_EQ(got[0].clip.substr(0, std::string(c.prefix).size()), c.prefix) << "the growl at 2";
      EXPECT_TRUE(f.a->IsDead);
      const std::string fall = std::string(c.prefix) == "Proto" ? "Smallstep" : "Largestep";
      EXPECT_EQ(got[1].clip, fall);
      if (std::string(c.prefix) == "Proto") {
        EXPECT_GE(got[1].volume, 0.5f);
        EXPECT_LE(got[1].volume, 0.75f);
      }
      // The fall is at its slot: a death replayed from just before it still sets the animal dead.
      f.a->IsDead = false;
      f.clear();
      // For Die1 this is slot 11, which must leave the animal alive; slot 12 then sets IsDead.
      // Die2 does the same at 9 and 10.
      f.a->currframe = static_cast<float>(c.fall_slot - 1);
      f.a->lastframe = -1.0f;
      f.a->RunStateChain(f.state(c.die, 0.5f));
      EXPECT_FALSE(f.a->IsDead);
      f.a->currframe = static_cast<float>(c.fall_slot);
      f.a->RunStateChain(f.state(c.die, 0.8f));
      EXPECT_TRUE(f.a->IsDead);
      // cycle puts lastframe back to -1, so used slots cannot explain the silence; it has to come
      // from the IsDead set just above.
      EXPECT_TRUE(cycle(c.die).empty()) << "later loops are silent";
      got = cycle(c.up);
      ASSERT_EQ(got.size(), 1u);
      EXPECT_FALSE(f.a->IsDead);
      if (std::string(c.prefix) != "Proto") return;
      // On water the small one falls with a splash.
      f.a->IsOnWater = true;
      // The growl of getting up is still recorded, and without this the count below would be two.
      f.clear();
      f.a->currframe = 5.0f;
      f.a->lastframe = -1.0f;
      f.a->PlaySound("Die", 5);
      ASSERT_EQ(f.played().size(), 1u);
      EXPECT_EQ(f.played()[0].clip, "Medsplash");
    };
    // Builds a new fixture for each case, so IsDead and IsOnWater do not carry over to the next.
    zevo_test::with_ai_class(c.prefix, run);
  }
}

// Each event's source and pitch range; a step aloft plays nothing yet uses its slot.
TEST(HornedSounds, PitchesSourcesAndTheStepAloft) {
  struct Case {
    const char* event;
    int source;
    float styra_lo, styra_hi, tric_lo, tric_hi, proto_lo, proto_hi;
  } cases[] = {
      {"Chew", 0, 1.0f, 1.25f, 1.0f, 1.25f, 2.0f, 2.25f},    {"Growl", 0, 1.0f, 1.25f, 1.0f, 1.25f, 1.0f, 1.25f},
      {"Repose", 0, 1.5f, 1.75f, 1.5f, 1.75f, 3.5f, 3.75f},  {"Sniff", 0, 1.2f, 1.5f, 1.2f, 1.5f, 2.0f, 2.5f},
      {"Step", 1, 0.5f, 0.75f, 0.75f, 1.25f, 0.75f, 1.25f},  {"Slip", 1, 1.0f, 1.25f, 1.0f, 1.25f, 2.0f, 2.25f},
      {"Die", 1, 1.5f, 1.75f, 1.5f, 1.75f, 1.0f, 1.25f},
  };
  // member picks the column of pitch ranges: 0 Styra, 1 Tric, 2 Proto. It must agree with the
  // order in lo and hi and with the fixture passed in.
  auto check = [&](auto& f, int member) {
    ASSERT_TRUE(f.a->IsSetUp()) << f.a->SetUp();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.event);
      const float lo[3] = {c.styra_lo, c.tric_lo, c.proto_lo}, hi[3] = {c.styra_hi, c.tric_hi, c.proto_hi};
      float low = 100.0f, high = -100.0f;
      for (int i = 0; i < 60; ++i) {
        f.a->IsOnGround = true;
        f.a->currframe = 4.0f;
        // A played event uses up its slot, so without this reset the later rounds would not draw a
        // new pitch.
        f.a->lastframe = -1.0f;
        f.a->PlaySound(c.event, 4);
        const float p = f.a->source[static_cast<std::size_t>(c.source)]->pitch();
        low = std::min(low, p);
        high = std::max(high, p);
      }
      EXPECT_GE(low, lo[member]);
      EXPECT_LE(high, hi[member]);
      // For a range of 1 to 1.25 the lowest of the 60 pitches must lie under 1.075. With even
      // draws the chance that all miss the lower 30 percent is 0.7 to the 60th, less than one in a
      // billion, so a fixed pitch higher up fails while chance hardly ever does.
      EXPECT_LT(low, lo[member] + (hi[member] - lo[member]) * 0.3f) << "drawn over the whole range";
    }
    // Drops the clips of the pitch rounds, so that the empty recording below speaks for the step
    // aloft alone.
    f.clear();
    f.a->IsOnGround = f.a->IsOnWater = f.a->IsInWater = false;
    f.a->currframe = 7.0f;
    f.a->lastframe = -1.0f;
    f.a->PlaySound("Step", 7);
    EXPECT_TRUE(f.played().empty());
    EXPECT_EQ(f.a->lastframe, 7.0f);
    f.a->IsInWater = true;
    // Slot 7 is already used by the silent step, so the water step needs a new one. IsOnGround is
    // still false here: being in water is enough for the sound.
    f.a->currframe = 8.0f;
    f.a->PlaySound("Step", 8);
    ASSERT_EQ(f.played().size(), 1u);
    EXPECT_EQ(f.played()[0].clip, "Waterflush");
  };
  Horned<Styra> s("Styra", false);
  check(s, 0);
  Horned<Tric> t("Tric", false);
  check(t, 1);
  Horned<Proto> p("Proto", false);
  check(p, 2);
}
