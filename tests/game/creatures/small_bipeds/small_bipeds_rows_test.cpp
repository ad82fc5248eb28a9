// The small bipeds' rows: the harness table, the jump, the chains (AI and player), the spit, the fall
// on water, the terrain guard, the source fill and the bends.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/log.hpp"
#include "game/creatures/small_bipeds/comp.hpp"
#include "game/creatures/small_bipeds/dilo.hpp"
#include "game/creatures/small_bipeds/dryo.hpp"
#include "game/creatures/small_bipeds/galli.hpp"
#include "game/creatures/small_bipeds/ovi.hpp"
#include "game/creatures/small_bipeds/rap.hpp"
#include "game/creatures/small_bipeds/troo.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "tests/game/creatures/large_bipeds/species_fixture.hpp"

using zevo_test::ChainExpect;

namespace {

// Drives the small bipeds' classes one animation state at a time and compares what comes out with
// fixed expectations. The name lists and builders at the top make an animal with the bones, states
// and clips it needs; a test then feeds in a state with its time and frame slot, and reads back
// the push, the flags, the played clips or the set-up message. Most values under test are species
// differences, so the tables put neighbouring cases side by side. Order matters inside a test: the
// hooks run while the animal is being built, and flags and frame slots are reset before the call
// whose effect is measured.
const std::vector<std::string>& bones12() {
  static const std::vector<std::string> b = [] {
    std::vector<std::string> v = {"Spine0", "Spine1", "Spine2", "Spine3", "Spine4", "Spine5",
                                  "Neck0",  "Neck1",  "Neck2",  "Neck3",  "Head"};
    for (int i = 0; i < 12; ++i) v.push_back("Tail" + std::to_string(i));
    for (const char* s :
         {"Arm1", "Arm2", "Left_Hips", "Left_Leg", "Left_Foot0", "Right_Hips", "Right_Leg", "Right_Foot0"})
      v.push_back(s);
    return v;
  }();
  return b;
}
// Built from bones12() by leaving out Tail9, Tail10 and Tail11, so the tail ends at Tail8 and 28
// of the 31 names remain in the same order. A bone added to bones12() appears here too.
const std::vector<std::string>& bones9() {
  static const std::vector<std::string> b = [] {
    std::vector<std::string> v;
    for (const std::string& s : bones12())
      if (s != "Tail9" && s != "Tail10" && s != "Tail11") v.push_back(s);
    return v;
  }();
  return b;
}
// One list serves both kinds of biped: it holds the sleeping state ToSleep as well as ToSit,
// SitIdle and SitGrowl, so an animal may have states that its own rows never name.
const std::vector<std::string>& states() {
  static const std::vector<std::string> s = {
      "IdleA",    "IdleB",      "IdleC",       "IdleD",      "IdleE",     "Walk",          "WalkGrowl",
      "Walk-",    "WalkGrowl-", "Strafe+",     "Strafe-",    "Run",       "RunGrowl",      "RunAtk1",
      "RunAtk2",  "IdleAtk1",   "IdleAtk2",    "IdleAtk3",   "GroundAtk", "IdleJumpStart", "RunJumpStart",
      "JumpIdle", "JumpAtk",    "IdleJumpEnd", "RunJumpEnd", "EatA",      "EatB",          "EatC",
      "ToSleep",  "Sleep",      "Die",         "Die-",       "SitIdle",   "SitGrowl",      "ToSit"};
  return s;
}
// Ten clip names shared by the species come first, then the numbered voices from 1 to n. For
// example, clips("Galli", 4) gives 14 names and ends with Galli1 to Galli4.
std::vector<std::string> clips(const std::string& voice, int n) {
  std::vector<std::string> c = {"Waterflush",  "Hit_jaw",  "Hit_head", "Hit_tail", "Smallstep",
                                "Smallsplash", "Idlecarn", "Swallow",  "Bite",     "Chew"};
  for (int i = 1; i <= n; ++i) c.push_back(voice + std::to_string(i));
  return c;
}

// The template's look limits: the neck twist divides by Yaw_Max.
template <class T>
std::function<void(T&)> looks(const std::function<void(T&)>& then = {}) {
  // The hook is captured by value because the default argument is a temporary that is gone by the
  // time the returned function runs. Yaw_Max is set before the hook is called, so a test can still
  // override it, as the set-up test does with 0.
  return [then](T& a) {
    a.Yaw_Max = 40.0f;
    if (then) then(a);
  };
}

// The voice count n does two jobs: it sets how many voice clips exist and picks the skeleton,
// where 5 means the shorter tail of bones9(). A species with five voices and twelve tail bones
// would need the skeleton chosen in another way.
template <class T>
zevo_test::SpeciesFixture<T> fixture(const std::string& prefix, const std::string& voice, int n,
                                     const std::function<void(T&)>& before = {}) {
  return zevo_test::SpeciesFixture<T>(prefix, states(), clips(voice, n), looks<T>(before),
                                      n == 5 ? &bones9() : &bones12());
}

}  // namespace

// ---- the harness table ----

namespace {

using Along = zevo_test::StickAlong;

// One row of the stick table. The class is held as text because a template argument cannot come
// from run-time data; the test turns it into a type. The expected push is signed along the chosen
// direction, so stick back with Along::Body gives a negative number.
struct StickCase {
  const char* cls;
  int control;
  float x, y;
  const char* state;
  bool ground;
  Along along;
  float push;  // Player speed 20
};

template <class T>
void stick_case(const std::string& prefix, const StickCase& c, const std::vector<std::string>* bones) {
  // The player's Dilophosaurus needs its spit effect to be set up.
  zevo_test::StickScene<T> s(prefix, states(), looks<T>([](T& a) {
                               // The discarded branch is not instantiated for the other classes,
                               // so they need no AttackParticle member. The emitter goes on the
                               // animal's own node, before the set-up looks for it.
                               if constexpr (std::is_same_v<T, DiloMove>)
                                 a.AttackParticle = engine::Handle<engine::ParticleEmitter>(
                                     a.node().template add_component<engine::ParticleEmitter>());
                             }),
                             bones);
  zevo_test::check_stick_push(s, c.control, c.x, c.y, c.state, c.ground, c.along, c.push);
}

}  // namespace

TEST(SmallBipedHarness, StickPushesByEachClassRow) {
  using A = Along;
  // Neighbouring rows mark the limits. On the ground in Run, TrooMove gets 4 at stick 0.4 but 20
  // at 0.5, and pulling fully back gives only -10. With control 1 the push follows the camera
  // instead, and the same pull gives OviMove 20 but TrooMove 4. Off the ground, a full stick gives
  // CompMove 4.
  const StickCase cases[] = {
      {"TrooMove", 0, 0.0f, 0.4f, "Run", true, A::Body, 4.0f},
      {"TrooMove", 0, 0.0f, 0.5f, "Run", true, A::Body, 20.0f},
      {"TrooMove", 0, 0.0f, -1.0f, "Run", true, A::Body, -10.0f},
      {"RapMove", 0, 0.0f, -1.0f, "Walk", true, A::Body, -6.0f},
      {"OviMove", 1, 0.0f, -1.0f, "Run", true, A::Camera, 20.0f},
      {"TrooMove", 1, 0.0f, -1.0f, "Run", true, A::Camera, 4.0f},
      {"CompMove", 0, 0.0f, 1.0f, "Run", false, A::Body, 4.0f},
      {"DryoMove", 1, 0.0f, -1.0f, "Run", true, A::Camera, 20.0f},
      {"GalliMove", 0, 0.0f, 1.0f, "JumpIdle", true, A::Body, 20.0f},
      {"DiloMove", 0, 0.0f, 1.0f, "IdleJumpStart", true, A::Body, 6.0f},  // not a full-speed state here
      {"TrooMove", 0, 1.0f, 0.0f, "Run", true, A::None, 0.0f},
  };
  for (const StickCase& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " " + c.state + " stick " + std::to_string(c.x) + "," + std::to_string(c.y));
    // One of the comparisons below matches and runs the row. A class new to the table needs its
    // own line here, since a name that matches none runs no check. DryoMove uses the Galli prefix
    // for its states, and CompMove takes the shorter tail.
    const std::string cls = c.cls;
    if (cls == "TrooMove") stick_case<TrooMove>("Troo", c, &bones12());
    if (cls == "RapMove") stick_case<RapMove>("Rap", c, &bones12());
    if (cls == "OviMove") stick_case<OviMove>("Ovi", c, &bones12());
    if (cls == "CompMove") stick_case<CompMove>("Comp", c, &bones9());
    if (cls == "DryoMove") stick_case<DryoMove>("Galli", c, &bones12());
    if (cls == "GalliMove") stick_case<GalliMove>("Galli", c, &bones12());
    if (cls == "DiloMove") stick_case<DiloMove>("Dilo", c, &bones12());
  }
}

// ---- the jump ----

TEST(SmallBipedJump, StartPushesUpAndAlongTheHeadingEndStopsTheFall) {
  // Expected jump figures of a species: up is compared as it stands, while run is a rate that is
  // multiplied by the step length before comparing.
  struct Member {
    float up, run;
  };
  // Generic because the fixture's type changes with the species. The calls build on each other:
  // OnJump starts false, is raised by the start state and must be cleared by the end state.
  auto check = [](auto& f, Member m) {
    using V = engine::Vec3;
    const float dt = f.kDt;
    f.animal->dir = {0.0f, 0.0f, 1.0f};
    f.animal->OnJump = false;
    // The start state raises OnJump at once but holds back the push: nothing at 0.4, the full push
    // at 0.5.
    EXPECT_NEAR((f.push("IdleJumpStart", 0.4f, 2) - V{}).length(), 0.0f, 1e-4f) << "no push at 0.4";
    EXPECT_TRUE(f.animal->OnJump);
    EXPECT_NEAR((f.push("IdleJumpStart", 0.5f, 2) - V{0, m.up, m.run * dt}).length(), 0.0f, 1e-3f);
    // The running start keeps the species' rise, but its forward part is 32 per second for both
    // species figures used here, not the member's run value.
    EXPECT_NEAR((f.push("RunJumpStart", 0.5f, 1) - V{0, m.up, 32 * dt}).length(), 0.0f, 1e-3f);
    EXPECT_NEAR((f.push("JumpIdle", 0.5f, 0) - V{}).length(), 0.0f, 1e-4f) << "standing: no push";
    // Starts from a velocity of {1, -3, 0} to show which parts survive: the sideways 1 stays, the
    // fall of -3 becomes 0 and the push along the heading is added.
    const V end = f.push("RunJumpEnd", 0.2f, 2, V{1, -3, 0});
    EXPECT_NEAR((end - V{1, 0, m.run * dt}).length(), 0.0f, 1e-3f) << end;
    EXPECT_FALSE(f.animal->OnJump);
  };
  {
    SCOPED_TRACE("Troo");
    zevo_test::ChainPushes<Troo> f("Troo", states(), clips("Troo", 6), &bones12(), looks<Troo>());
    // SetUp() returns its complaint as text, so a failed set-up prints the reason. Stopping here
    // keeps the push checks from running on an animal that was turned down.
    ASSERT_TRUE(f.animal->IsSetUp()) << f.animal->SetUp();
    check(f, {3.0f, 160.0f});
  }
  {
    SCOPED_TRACE("Comp");
    zevo_test::ChainPushes<Comp> f("Comp", states(), clips("Comp", 5), &bones9(), looks<Comp>());
    ASSERT_TRUE(f.animal->IsSetUp()) << f.animal->SetUp();
    // Both figures are half of the Troo ones, 1.5 against 3 and 80 against 160.
    check(f, {1.5f, 80.0f});
    EXPECT_FLOAT_EQ(CompRows().medium.air_gravity, 0.5f);
  }
  {
    SCOPED_TRACE("GalliMove keeps the jumps");
    zevo_test::ChainPushes<GalliMove> f("Galli", states(), clips("Galli", 4), &bones12(), looks<GalliMove>());
    ASSERT_TRUE(f.animal->IsSetUp()) << f.animal->SetUp();
    // The player class must give the same jump pushes as an AI class, although the next test shows
    // a player class without the walking pushes.
    check(f, {3.0f, 160.0f});
  }
}

// ---- the chains ----

TEST(SmallBipedChains, AiPushWindowsAndPlayersSkipTheirPushes) {
  // Each flag says whether the class ends up moving in that state at that time. Walk- shows the
  // windows: Troo is pushed at 0.3 and 0.8 but not at 0.5 or 0.95, while Comp is pushed
  // throughout. Time is not wrapped for Troo either, since 1.3 gives no push although 0.3 does.
  struct Case {
    const char* state;
    float nt;
    bool troo, comp, troo_move;  // pushed?
  } cases[] = {
      {"Walk-", 0.3f, true, true, false},   {"Walk-", 0.8f, true, true, false},
      {"Walk-", 0.5f, false, true, false},  {"Walk-", 0.95f, false, true, false},
      {"Walk-", 1.3f, false, true, false},  {"RunAtk2", 0.9f, false, false, false},
      {"Walk", 0.3f, true, true, false},    {"Run", 0.3f, true, true, false},
      {"Strafe-", 0.3f, true, true, false}, {"IdleJumpStart", 0.6f, true, true, true},
  };
  zevo_test::ChainPushes<Troo> troo("Troo", states(), clips("Troo", 6), &bones12(), looks<Troo>());
  zevo_test::ChainPushes<Comp> comp("Comp", states(), clips("Comp", 5), &bones9(), looks<Comp>());
  zevo_test::ChainPushes<TrooMove> player("Troo", states(), clips("Troo", 6), &bones12(), looks<TrooMove>());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.state) + " nt " + std::to_string(c.nt));
    // The heading is set again for each row, so a result does not depend on what the previous rows
    // did to it.
    troo.animal->dir = comp.animal->dir = player.animal->dir = {0, 0, 1};
    // Only the presence of a push is compared here; its size and direction are left to the jump
    // and stick tests.
    EXPECT_EQ(troo.push(c.state, c.nt, 1).length() > 1e-4f, c.troo);
    EXPECT_EQ(comp.push(c.state, c.nt, 1).length() > 1e-4f, c.comp);
    EXPECT_EQ(player.push(c.state, c.nt, 1).length() > 1e-4f, c.troo_move);
  }
  // RunAtk2 from 0.9 on matches no row: no attack either.
  troo.animal->OnAttack = false;
  // OnAttack is cleared before this call because earlier rows may have left it raised; only then
  // does a false afterwards say something about this row.
  troo.push("RunAtk2", 0.9f, 2);
  EXPECT_FALSE(troo.animal->OnAttack);
  // The player keeps the lean of the run row.
  player.animal->spineX = 2.0f;
  // Roll starts at 0, so the 3 read afterwards must come from the Run row, which still leans the
  // player's body though it gives no push.
  player.animal->roll = 0.0f;
  player.push("Run", 0.3f, 2);
  EXPECT_FLOAT_EQ(player.animal->roll, 3.0f);
}

// Each expectation gives a state, its time, the frame slot, three flags and the sounds. Names
// joined by a bar are alternatives of which one is played. The slot decides the sound within a
// state: IdleAtk3 growls at slot 1 and bites at slot 9.
TEST(SmallBipedChains, FlagsAndSoundsOfTheMembers) {
  {
    SCOPED_TRACE("TrooMove keeps flags and sounds");
    auto f = fixture<TrooMove>("Troo", "Troo", 6);
    zevo_test::check_chain(f, std::vector<ChainExpect>{
                                  {"IdleAtk3", 0.3f, 1, false, true, false, {"Troo1|Troo6|Troo4"}},  // row 12
                                  {"IdleAtk3", 0.6f, 9, false, true, false, {"Bite"}},               // row 8
                                  {"IdleAtk1", 0.3f, 2, false, true, false, {"Troo1|Troo6|Troo4"}},
                                  {"Walk-", 0.5f, 6, false, false, false, {"Smallstep"}},
                                  {"EatC", 0.2f, 1, true, false, false, {}},
                                  {"Sleep", 0.2f, 1, true, false, true, {"Idlecarn"}},
                                  {"IdleD", 0.2f, 4, false, false, false, {"Troo4"}},
                              });
  }
  {
    SCOPED_TRACE("Rap");
    auto f = fixture<Rap>("Rap", "Rap", 6);
    // EatC raises the third flag for Rap, while the same state leaves it down for TrooMove above.
    zevo_test::check_chain(f, std::vector<ChainExpect>{
                                  {"IdleAtk3", 0.3f, 1, false, true, false, {"Rap2|Rap3"}},
                                  {"EatC", 0.2f, 1, true, false, true, {}},
                              });
  }
  {
    SCOPED_TRACE("Ovi");
    auto f = fixture<Ovi>("Ovi", "Ovi", 6);
    std::vector<ChainExpect> bites;
    // IdleB bites at three separate slots, and slot 1 of the same state gives a voice instead, so
    // the slots must be checked one by one.
    for (int slot : {7, 9, 11}) bites.push_back({"IdleB", 0.2f, slot, false, false, false, {"Bite"}});
    bites.push_back({"IdleB", 0.2f, 1, false, false, false, {"Ovi1|Ovi6"}});
    zevo_test::check_chain(f, bites);
  }
  {
    SCOPED_TRACE("Galli");
    auto f = fixture<Galli>("Galli", "Galli", 4);
    zevo_test::check_chain(f, std::vector<ChainExpect>{
                                  {"SitGrowl", 0.2f, 3, false, false, true, {"Galli3|Galli4"}},
                                  {"IdleD", 0.2f, 8, false, false, false, {"Galli1|Galli2"}},
                                  {"EatA", 0.2f, 7, true, false, false, {"Chew"}},
                              });
  }
  // A step aloft plays nothing but takes its slot.
  auto f = fixture<Troo>("Troo", "Troo", 6);
  f.animal->IsOnGround = false;
  f.clear();
  f.animal->currframe = 6.0f;
  // A last frame that differs from the current one makes the slot count as new. The silence then
  // comes from being off the ground, and the 6 found in lastframe must have been written by this
  // call.
  f.animal->lastframe = -1.0f;
  f.animal->RunStateChain(f.state("Walk", 0.4f));
  EXPECT_TRUE(f.played().empty());
  EXPECT_EQ(f.animal->lastframe, 6.0f);
}

// ---- the spit ----

TEST(SmallBipedSpit, DiloMoveSpitsInPlaceOfTheLastCall) {
  // The playing flag is the effect's state before the call, and clips lists the sounds expected
  // besides the spit. IdleAtk1 at 0.5 spits instead of its voice, but gives the voice if the
  // effect is already running or the time is 0.7. RunAtk2 at 0.45 spits and keeps its Smallstep,
  // so only the last call is replaced.
  struct Case {
    const char* state;
    float nt;
    int slot;
    bool playing;  // the spit effect
    bool spits;
    std::vector<std::string> clips;  // gated sounds
  } cases[] = {
      {"IdleAtk1", 0.5f, 2, false, true, {}},
      {"IdleAtk1", 0.5f, 2, true, false, {"Dilo4|Dilo5"}},
      {"IdleAtk1", 0.7f, 2, false, false, {"Dilo4|Dilo5"}},
      {"RunAtk1", 0.5f, 2, false, true, {}},
      {"RunAtk2", 0.45f, 4, false, true, {"Smallstep"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.state) + " nt " + std::to_string(c.nt) + (c.playing ? " playing" : ""));
    // Filled in by the hook while the fixture is built, so the test can watch the very emitter
    // that the animal starts.
    engine::ParticleEmitter* spit = nullptr;
    auto f = fixture<DiloMove>("Dilo", "Dilo", 6, [&](DiloMove& d) {
      spit = d.node().add_component<engine::ParticleEmitter>();
      // Without autoplay the effect runs only when something starts it, and looping keeps it from
      // ending by itself before it is checked.
      spit->autoplay = false;
      spit->looping = true;
      d.AttackParticle = engine::Handle<engine::ParticleEmitter>(spit);
      d.Spit.asset = engine::AudioClip::make("Spit", 0.5f);
    });
    ASSERT_TRUE(f.animal->IsSetUp()) << f.animal->SetUp();
    // The spit request is a bool on the animator, so the animator must be there before the request
    // is set.
    zevo_test::add_animator(f);
    if (c.playing) spit->play();
    f.animal->anm->set_bool("Spit", true);
    f.clear();
    f.animal->IsOnGround = true;
    f.animal->currframe = static_cast<float>(c.slot);
    f.animal->lastframe = -1.0f;
    f.animal->RunStateChain(f.state(c.state, c.nt));
    std::vector<zevo_test::PlayedClip> got = f.played();
    std::vector<std::string> gated;
    bool spat = false;
    for (const auto& p : got) {
      // The spit's own sound is set apart, because the remaining clips are compared by count and
      // order.
      if (p.clip == "Spit")
        spat = true;
      else
        gated.push_back(p.clip);
    }
    EXPECT_EQ(spat, c.spits);
    // The request is used up only by an actual spit; when the row does not spit, it stays set.
    EXPECT_EQ(f.animal->anm->get_bool("Spit"), !c.spits);
    EXPECT_TRUE(spit->is_playing() == (c.spits || c.playing));
    if (c.spits) {
      const float pitch = f.animal->source[0]->pitch();
      EXPECT_GE(pitch, 1.0f);
      EXPECT_LE(pitch, 1.25f);
    }
    // The counts must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(gated.size(), c.clips.size());
    // Bars around both strings force a whole-name match: |Dilo4| is found in |Dilo4|Dilo5|, while
    // a mere part of a name is not.
    for (std::size_t i = 0; i < gated.size(); ++i)
      EXPECT_NE(("|" + c.clips[i] + "|").find("|" + gated[i] + "|"), std::string::npos) << gated[i];
  }
  // The AI class never spits, nor clears the request.
  auto ai = fixture<Dilo>("Dilo", "Dilo", 6);
  zevo_test::add_animator(ai);
  ai.animal->anm->set_bool("Spit", true);
  ai.animal->currframe = 2.0f;
  ai.animal->lastframe = -1.0f;
  ai.animal->RunStateChain(ai.state("IdleAtk1", 0.5f));
  EXPECT_TRUE(ai.animal->anm->get_bool("Spit"));
}

TEST(SmallBipedSetUp, RejectsWhatTheClassesNeedButLack) {
  // Capturing starts before the first fixture is built, so that the rejection messages of the
  // set-ups below are in the log.
  engine::LogCapture log;
  auto no_spit = fixture<DiloMove>("Dilo", "Dilo", 6);
  EXPECT_NE(no_spit.animal->SetUp().find("AttackParticle"), std::string::npos) << no_spit.animal->SetUp();
  // One source in the template: the Troodon has no creation step to fill it, the Dryosaurus replaces it
  // with the object's own two whatever the template set, the player's Oviraptor keeps what is set.
  auto one_source = [](auto& a) { a.source.resize(1); };
  auto troo = fixture<Troo>("Troo", "Troo", 6, std::function<void(Troo&)>(one_source));
  EXPECT_NE(troo.animal->SetUp().find("audio source 1"), std::string::npos);
  auto dryo = fixture<Dryo>("Galli", "Galli", 4, std::function<void(Dryo&)>(one_source));
  // The hook cut the list to one, so finding two shows that the species' creation step runs after
  // the hook.
  EXPECT_EQ(dryo.animal->source.size(), 2u);
  EXPECT_TRUE(dryo.animal->IsSetUp()) << dryo.animal->SetUp();
  auto ovi = fixture<OviMove>("Ovi", "Ovi", 6, std::function<void(OviMove&)>(one_source));
  EXPECT_EQ(ovi.animal->source.size(), 1u);
  // The neck twist divides by Yaw_Max.
  auto no_yaw = fixture<Troo>("Troo", "Troo", 6, [](Troo& t) { t.Yaw_Max = 0.0f; });
  EXPECT_NE(no_yaw.animal->SetUp().find("Yaw_Max"), std::string::npos) << no_yaw.animal->SetUp();
  // A missing bone is named.
  auto tailless = fixture<Galli>("Galli", "Galli", 4, [](Galli& g) { g.Tail11 = {}; });
  // The hook empties a bone that the fixture had already assigned, and the message must name that
  // bone.
  EXPECT_NE(tailless.animal->SetUp().find("bone Tail11"), std::string::npos) << tailless.animal->SetUp();
  EXPECT_TRUE(log.contains("template rejected"));
}

// ---- the fall, the terrain guard and the bends ----

TEST(SmallBipedFrame, FallOnWaterAndTheTerrainGuard) {
  auto f = fixture<Troo>("Troo", "Troo", 6);
  f.animal->IsOnWater = true;
  const zevo_test::PlayedClip p = f.sound("Die");
  EXPECT_EQ(p.clip, "Smallsplash");
  EXPECT_TRUE(f.animal->IsDead);
  // The splash plays on the second source, and its pitch is checked as a range from 0.8 to 1.
  EXPECT_GE(f.animal->source[1]->pitch(), 0.8f);
  EXPECT_LE(f.animal->source[1]->pitch(), 1.0f);
  // These are read straight from the species' rows, without an animal. GalliMove and DryoMove
  // share their state names but differ in the terrain guard, so one cannot stand in for the other.
  EXPECT_TRUE(GalliMoveRows().prevent_tunneling);
  EXPECT_FALSE(DryoMoveRows().prevent_tunneling);
  EXPECT_FALSE(GalliRows().dead_attack);
  EXPECT_TRUE(TrooRows().dead_attack);
}

// Fixed look, lean and hit values go through ApplyBends() once, and the resulting bone rotations
// are compared with stored ones. A change to the order of turns or to a factor shows up here even
// if the animal still moves.
TEST(SmallBipedFrame, GoldenBends) {
  auto f = fixture<Troo>("Troo", "Troo", 6);
  Troo& a = *f.animal;
  a.headX = 10.0f;
  a.headY = 20.0f;
  a.spineX = 5.0f;
  a.roll = 7.0f;
  a.lastHit = 3.0f;
  a.Yaw_Max = 40.0f;
  a.IsActive = true;
  a.ApplyBends();
  struct Golden {
    // A pointer to member lets the table name a bone field of Troo and read it from the animal in
    // the loop.
    engine::Handle<engine::Node> Troo::*bone;
    engine::Quat q;
  };
  // A quaternion holds half the angle. Right_Hips has x = -0.061049, the sine of -3.5 degrees, so
  // it turns by -7 about x, and Left_Hips turns by +7 about y; both have the size of roll. Arm1 is
  // a turn of 160 degrees about x.
  const Golden golden[] = {
      {&Troo::Spine0, {-0.176567f, -0.027673f, 0.078204f, 0.980787f}},
      {&Troo::Arm1, {0.984808f, 0.0f, 0.0f, 0.173648f}},
      {&Troo::Tail0, {0.0f, 0.0f, -0.043619f, 0.999048f}},
      {&Troo::Right_Hips, {-0.061049f, 0.0f, 0.0f, 0.998135f}},
      {&Troo::Left_Hips, {0.0f, 0.061049f, 0.0f, 0.998135f}},
  };
  for (const Golden& g : golden) {
    const engine::Quat q = (a.*g.bone)->transform().rotation();
    // A quaternion and its negative are the same rotation, so the absolute dot product is compared
    // with 1 instead of the four parts one by one.
    const float dot = q.x * g.q.x + q.y * g.q.y + q.z * g.q.z + q.w * g.q.w;
    EXPECT_NEAR(std::abs(dot), 1.0f, 1e-4f)
        << (a.*g.bone)->name() << " " << q.x << " " << q.y << " " << q.z << " " << q.w;
  }
}
