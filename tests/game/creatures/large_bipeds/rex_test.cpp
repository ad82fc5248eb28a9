/*
 * Runs the AI-driven Rex and the player-driven RexMove through the same expectations, so the two
 * classes cannot drift apart unnoticed. The state-chain, turning and sound tests build a bare
 * fixture, set state, time and slot by hand, and read back flags, yaw or recorded clips. The
 * content tests instead spawn the animal from its template into a world with terrain and step that
 * world through a whole life cycle.
 */
#include <gtest/gtest.h>

#include <map>

#include "game/creatures/large_bipeds/carn.hpp"
#include "game/creatures/large_bipeds/rex.hpp"
#include "tests/game/creatures/large_bipeds/species_fixture.hpp"

using zevo_test::ChainExpect;
using zevo_test::SpeciesFixture;

namespace {

// The fixture looks up a field of the animal by each of these names and puts a clip of the same
// name there. A name that matches no field is skipped silently, so a misspelling shows up only as
// a missing sound.
const std::vector<std::string> kRexClips = {"Waterflush", "Hit_jaw", "Hit_head", "Hit_tail", "Bigstep",
                                            "Largesplash", "Largestep", "Idlecarn", "Bite", "Swallow",
                                            "Sniff1", "Rex1", "Rex2", "Rex3", "Rex4", "Rex5"};

template <class T>
struct RexFixture : SpeciesFixture<T> {
  RexFixture() : SpeciesFixture<T>("Rex", zevo_test::two_set_states(), kRexClips) {}
};

// How far one pass of the chain over `state` turns a body that should face 90 degrees to the right.
template <class T>
float turn_in(SpeciesFixture<T>& f, const char* state) {
  // Each call adds another Body, so callers pass a fixture that has not been through here before.
  auto* b = f.root->template add_component<engine::Body>();
  b->set_use_gravity(false);
  f.animal->body = b;
  f.animal->normAng = engine::Quat::euler(0.0f, 90.0f, 0.0f);
  f.animal->currframe = 0.0f;
  f.animal->RunStateChain(f.state(state, 0.3f));
  // No physics step runs in between: the yaw, in degrees, is what the single chain pass left on
  // the transform.
  return f.root->transform().euler_angles().y;
}

}  // namespace

TEST(Rex, ChainRowsUseTheTyrannosaurusPrefixAndVoice) {
  // An empty clip list demands silence, and "Rex3|Rex4" demands exactly one sound, which may be
  // either clip.
  const std::vector<ChainExpect> cases = {
      {"Idle1A", 0.3f, 2, false, false, false, {}},
      {"Die1", 0.1f, 12, true, false, false, {"Largestep"}},
      {"StepAtk2", 0.5f, 2, false, true, false, {"Rex3|Rex4"}},
      {"ToEatC", 0.51f, 9, false, false, false, {"Bigstep"}},
      {"WalkGrowl", 0.2f, 1, false, false, false, {"Rex1|Rex2|Rex5"}},
      {"Run", 0.2f, 6, false, false, false, {"Bigstep"}},
      {"WalkAtk2", 0.4f, 2, false, true, false, {"Rex3|Rex4"}},
      {"ToSleep2", 0.9f, 12, true, false, true, {}},
      {"IdleAtk1", 0.1f, 6, false, true, false, {"Bite"}},
      {"EatB", 0.3f, 4, true, false, true, {}},
      {"ToIdle2A", 0.3f, 1, false, false, false, {"Sniff1"}},
      {"Idle1C", 0.3f, 10, false, false, false, {"Sniff1"}},
      {"Idle2B", 0.3f, 8, true, false, false, {"Bite"}},
      {"Idle2C", 0.3f, 2, false, false, false, {"Rex1|Rex2|Rex5"}},
      {"Idle2D", 0.3f, 2, true, false, false, {"Rex3|Rex4"}},
      {"Die1-", 0.3f, 3, false, false, true, {"Rex1|Rex2|Rex5"}},
  };
  RexFixture<Rex> ai;
  zevo_test::check_chain(ai, cases);
  RexFixture<RexMove> player;
  zevo_test::check_chain(player, cases);
}

TEST(Rex, SixIdlesTurnTowardTheGroundOrientationInBothClasses) {
  for (const char* state : {"ToIdle2A", "Idle1B", "Idle1C", "Idle2B", "Idle2C", "Idle2D"}) {
    SCOPED_TRACE(state);
    RexFixture<Rex> ai;
    // One pass covers only part of the 90 degrees, so the bound asks for a clear turn to the
    // right, not for arrival.
    EXPECT_GT(turn_in(ai, state), 0.5f);
    RexFixture<RexMove> player;
    EXPECT_GT(turn_in(player, state), 0.5f);
  }
  // The other walkers hold still there, and the Tyrannosaurus elsewhere in its rest states.
  SpeciesFixture<Carn> carn("Carn", zevo_test::two_set_states(),
                            {"Waterflush", "Hit_jaw", "Hit_head", "Hit_tail", "Bigstep", "Largesplash", "Largestep",
                             "Idlecarn", "Bite", "Swallow", "Sniff1", "Carn1", "Carn2", "Carn3", "Carn4"});
  EXPECT_NEAR(turn_in(carn, "Idle1C"), 0.0f, 1e-4f);
  RexFixture<Rex> sleeping;
  EXPECT_NEAR(turn_in(sleeping, "Sleep"), 0.0f, 1e-4f);
}

TEST(Rex, SeededClipAndVolumeDraws) {
  auto draws = [] {
    RexFixture<Rex> f;
    f.animal->IsOnGround = true;
    std::vector<std::string> seq;
    std::map<std::string, int> growl, atk;
    for (int i = 0; i < 600; ++i) {
      zevo_test::PlayedClip g = f.sound("Growl");
      ++growl[g.clip];
      EXPECT_FLOAT_EQ(g.volume, 1.0f);
      zevo_test::PlayedClip a = f.sound("Atk");
      ++atk[a.clip];
      EXPECT_FLOAT_EQ(a.volume, 0.5f);
      zevo_test::PlayedClip s = f.sound("Step");
      EXPECT_EQ(s.clip, "Bigstep");
      EXPECT_GE(s.volume, 0.25f);
      EXPECT_LE(s.volume, 0.5f);
      seq.push_back(g.clip + a.clip + std::to_string(s.volume));
    }
    // Rex5 sounds only in the growl, evenly with Rex1 and Rex2; the attack is Rex3 or Rex4.
    EXPECT_EQ(growl.size(), 3u);
    // 600 growls over three clips average 200 each, hence the 150 to 250 band. The size check
    // comes first because operator[] would insert a missing clip with count 0.
    for (const char* c : {"Rex1", "Rex2", "Rex5"}) {
      EXPECT_GT(growl[c], 150) << c;
      EXPECT_LT(growl[c], 250) << c;
    }
    EXPECT_EQ(atk.size(), 2u);
    EXPECT_GT(atk["Rex3"], 240);
    EXPECT_GT(atk["Rex4"], 240);
    return seq;
  };
  // Each call builds its own world, so equal sequences mean that clip choices and step volumes
  // repeat from a fresh start.
  EXPECT_EQ(draws(), draws()) << "the world's seed fixes every draw";
  // Pain: never Rex1 or Rex5.
  EXPECT_EQ(RexRows().pain, (std::vector<std::string_view>{"Rex2", "Rex3", "Rex4"}));
  EXPECT_EQ(RexMoveRows().pain, RexRows().pain);
}

TEST(RexContent, AiTemplateLivesItsWholeCycle) {
  zevo_test::ContentWorld w;
  Rex* a = w.Spawn<Rex>("Dinos/Rex", {30.0f, 0.0f, 30.0f}, false);
  // The names fill LifeStates in order: stand, walk, run, attack, eat, sleep, die, up. Die2 has to
  // come before Die2-, which is expected to clear the IsDead that Die2 set.
  zevo_test::check_ai_life(w, a, "Rex", zevo_test::two_set_states(),
                           {"Idle1A", "Walk", "Run", "WalkAtk1", "EatA", "Sleep", "Die2", "Die2-"});
}

TEST(RexContent, PlayerTemplateRunsOnTheStickAndLivesItsCycle) {
  zevo_test::ContentWorld w;
  RexMove* p = w.Spawn<RexMove>("Dinos/RexMove", {0.0f, 0.0f, 0.0f}, true);
  // The stick run uses the template's own controller; only afterwards is a transition-free one
  // swapped in to hold the listed states.
  zevo_test::check_player_life(w, p, "Rex", zevo_test::two_set_states(), {"Idle1A", "Walk", "Run", "WalkAtk1", "EatA", "Sleep", "Die2", "Die2-"});
}
