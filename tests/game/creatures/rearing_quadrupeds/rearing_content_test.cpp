// The rearing quadrupeds' content templates in a scene: each class, AI and player, stands, walks,
// runs, strafes, rears and comes down, sits, eats, sleeps, dies and gets up; the player's animal comes
// back after a revival; the families' controllers rear up on the fourth idle; across a slope the four
// feet are placed; nothing turns NaN or sinks.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/terrain/terrain.hpp"
#include "game/creatures/rearing_quadrupeds/arge.hpp"
#include "game/creatures/rearing_quadrupeds/brach.hpp"
#include "game/creatures/rearing_quadrupeds/igua.hpp"
#include "game/creatures/rearing_quadrupeds/olorotitan.hpp"
#include "game/creatures/rearing_quadrupeds/oura.hpp"
#include "game/creatures/rearing_quadrupeds/para.hpp"
#include "tests/game/creatures/large_bipeds/species_fixture.hpp"

using engine::Vec3;
using zevo_test::ContentWorld;

namespace {

// The states of the two families (content/assets/Controllers/SauropodRearer.json and
// OrnithopodRearer.json), for the transition-free controller the life checks hold states on.
const std::vector<std::string>& sauropod_states() {
  static const std::vector<std::string> names = {
      "IdleA", "IdleB",   "Walk",     "WalkGrowl", "Walk-",   "WalkGrowl-", "Strafe+",  "Strafe-",
      "Run",   "RunGrowl", "EatA",    "EatB",      "EatC",    "ToSit",      "SitIdle",  "SitGrowl",
      "ToSleep", "Sleep", "ToSit-",   "Die",       "Die-",    "ToRise",     "RiseIdle", "RiseGrowl", "ToRise-"};
  return names;
}
const std::vector<std::string>& ornithopod_states() {
  static const std::vector<std::string> names = {
      "Idle1A",   "Idle1B",    "ToIdle1C",  "Idle1C",   "ToIdle1D",   "Idle1D",    "ToIdle2C",   "Idle2C",
      "Idle2A",   "Idle2B",    "Step1",     "Step2",    "Step1-",     "Step2-",    "Strafe1+",   "Strafe1-",
      "Strafe2+", "Strafe2-",  "Walk",      "WalkGrowl", "Run",       "RunGrowl",  "ToEatA",     "ToEatC",
      "EatA",     "EatB",      "EatC",      "ToSit",    "SitIdle",    "SitGrowl",  "Sleep",      "ToSit1",
      "Die1",     "Die2",      "Die1-",     "Die2-",    "ToRise1",    "Rise1Idle", "Rise1Growl", "ToRise1-",
      "ToRise2",  "Rise2Idle", "Rise2Growl", "ToRise2-"};
  return names;
}

struct Family {
  const std::vector<std::string>& states;
  zevo_test::LifeStates life;  // no attack: herbivores without attack states
  const char *strafe, *rise, *risen, *down, *sit;
};
const Family kSauropod{sauropod_states(),
                       {"IdleA", "Walk", "Run", nullptr, "EatC", "Sleep", "Die", "Die-"},
                       "Strafe-",
                       "ToRise",
                       "RiseIdle",
                       "ToRise-",
                       "SitIdle"};
const Family kOrnithopod{ornithopod_states(),
                         {"Idle1A", "Walk", "Run", nullptr, "EatC", "Sleep", "Die1", "Die1-"},
                         "Strafe1+",
                         "ToRise1",
                         "Rise1Idle",
                         "ToRise1-",
                         "SitIdle"};

// The classes a test spawns through the frame's type (content names them; a test run on its own has
// not met them yet).
void know_the_classes() {
  (void)engine::type_of<Arge>(), (void)engine::type_of<Brach>(), (void)engine::type_of<Igua>();
  (void)engine::type_of<BrachMove>(), (void)engine::type_of<OlorotitanMove>();
}

// Nothing NaN, never half a unit below the terrain.
void check_sound(ContentWorld& w, const Creature& a) {
  const Vec3 p = a.transform().position();
  ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_GT(p.y, w.terrain->world_height(p) - 0.5f);
}

// What the shared life checks leave out: the AI's strafe pushes it sideways (right in Strafe- of the
// sauropods and Strafe1+ of the ornithopods); rearing up and standing risen hold the pose (OnReset);
// coming down and sitting.
void check_strafe_rise_and_sit(ContentWorld& w, Creature& a, const std::string& prefix, const Family& f) {
  a.body->set_velocity({});
  a.body->set_angular_velocity({});
  const Vec3 p0 = a.transform().position();
  const Vec3 right = a.transform().right();
  zevo_test::hold_state(w, a, prefix, f.strafe, 0.3);
  if (a.UseAI) {
    EXPECT_GT(engine::dot(a.transform().position() - p0, right), 0.05f) << "strafes to the right";
  }
  for (const char* st : {f.rise, f.risen}) {
    a.anm->play(prefix + "|" + st);
    w.world.step_frame(0.02);
    w.world.step_frame(0.02);
    EXPECT_TRUE(a.OnReset) << st << " holds the pose";
  }
  zevo_test::hold_state(w, a, prefix, f.down, 0.5);
  EXPECT_TRUE(zevo_test::hold_state(w, a, prefix, f.sit, 0.3).second) << "sits";
}

template <class Ai, class Move>
void live(const std::string& prefix, const std::string& voice_prefix, const Family& f) {
  SCOPED_TRACE(prefix);
  {
    ContentWorld w;
    Ai* a = w.Spawn<Ai>("Dinos/" + prefix, {30.0f, 0.0f, 30.0f}, false);
    // The big ones take longer to settle after the drop onto the ground.
    w.Seconds(1.5);
    zevo_test::check_ai_life(w, a, voice_prefix, f.states, f.life);
    if (::testing::Test::HasFatalFailure()) return;
    check_strafe_rise_and_sit(w, *a, voice_prefix, f);
    check_sound(w, *a);
  }
  ContentWorld w;
  Move* p = w.Spawn<Move>("Dinos/" + prefix + "Move", {0.0f, 0.0f, 0.0f}, true);
  zevo_test::check_player_life(w, p, voice_prefix, f.states, f.life);
  if (::testing::Test::HasFatalFailure()) return;
  check_strafe_rise_and_sit(w, *p, voice_prefix, f);
  check_sound(w, *p);
  // Killed, then revived: the animal gets up and is played again.
  p->Health = 0.0f;
  w.Seconds(1.0);
  EXPECT_TRUE(p->IsDead || p->Health <= 0.0f);
  p->anm->set_controller(zevo_test::plain_controller(voice_prefix, f.states));
  p->RevivalPlayer();
  zevo_test::hold_state(w, *p, voice_prefix, f.life.up, 1.2);
  EXPECT_FALSE(p->IsDead) << "gets up after the revival";
  EXPECT_GT(p->Health, 0.0f);
  check_sound(w, *p);
}

}  // namespace

TEST(RearingContent, ArgentinosaurusLivesItsWholeCycle) { live<Arge, ArgeMove>("Arge", "Arge", kSauropod); }
TEST(RearingContent, BrachiosaurusLivesItsWholeCycle) { live<Brach, BrachMove>("Brach", "Brach", kSauropod); }
TEST(RearingContent, IguanodonLivesItsWholeCycle) { live<Igua, IguaMove>("Igua", "Igua", kOrnithopod); }
TEST(RearingContent, ParasaurolophusLivesItsWholeCycle) { live<Para, ParaMove>("Para", "Para", kOrnithopod); }
TEST(RearingContent, OuranosaurusLivesItsWholeCycle) { live<Oura, OuraMove>("Oura", "Oura", kOrnithopod); }
// The Olorotitan plays the Parasaurolophus' states.
TEST(RearingContent, OlorotitanLivesItsWholeCycle) {
  live<Olorotitan, OlorotitanMove>("Olorotitan", "Para", kOrnithopod);
}

// The families' own controllers: holding the fourth action writes "Idle" 4, on which the standing
// animal rears up; it stands risen while the action is held and comes down when it is let go.
TEST(RearingContent, TheFourthActionRearsUpAndLettingGoComesDown) {
  struct Case {
    const char* path;
    const char* prefix;
    const char *rise, *risen, *down;
  };
  for (const Case& c : {Case{"Dinos/BrachMove", "Brach", "ToRise", "RiseIdle", "ToRise-"},
                        Case{"Dinos/OlorotitanMove", "Para", "ToRise1", "Rise1Idle", "ToRise1-"}}) {
    SCOPED_TRACE(c.path);
    know_the_classes();
    ContentWorld w;
    SpeciesFrame* a = w.Spawn<SpeciesFrame>(c.path, {0.0f, 0.0f, 0.0f}, true);
    ASSERT_NE(a, nullptr);
    w.Seconds(1.0);
    ASSERT_TRUE(a->IsSetUp()) << a->SetUp();
    const std::string p = std::string(c.prefix) + "|";
    auto in = [&](const char* st) { return a->anm->current_state().is_name(p + st); };
    w.input.controller().press_action(4);
    w.Seconds(0.3);
    EXPECT_EQ(a->anm->get_int("Idle"), 4);
    EXPECT_TRUE(in(c.rise));
    w.Seconds(2.0);
    EXPECT_TRUE(in(c.risen)) << "stands risen while the action is held";
    EXPECT_TRUE(a->OnReset);
    w.input.controller().release_action(4);
    w.Seconds(0.3);
    EXPECT_TRUE(in(c.down)) << "comes down";
    check_sound(w, *a);
  }
}

// On the varied ground's slope every wrist and ankle of a long-necked and of a short-necked rearer
// comes down to the ground (standing on the flat they are about a tenth of their size above it): the
// uphill ones are drawn up, the downhill ones reach down. With the feet placed the body's origin
// stands a quarter of its size below their mean height, and no further.
TEST(RearingContent, FourFeetOnASlope) {
  for (const char* path : {"Dinos/Arge", "Dinos/Brach", "Dinos/Igua"}) {
    SCOPED_TRACE(path);
    know_the_classes();
    ContentWorld w(200.0f, zevo_test::Ground::Varied);
    w.world.find_first<Manager>()->UseIK = true;
    SpeciesFrame* a = w.Spawn<SpeciesFrame>(path, w.SlopeAt() + Vec3{0.0f, 0.5f, 0.0f}, false);
    ASSERT_NE(a, nullptr);
    a->UseAI = false;  // stands where it was put, facing +z: its right side uphill
    w.Seconds(3.0);
    ASSERT_TRUE(a->IsSetUp()) << a->SetUp();
    ASSERT_TRUE(a->IsOnGround);
    zevo_test::check_four_feet_above_ground(w, *a, -0.1f, 0.3f);
    const Vec3 p = a->transform().position();
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_GT(p.y, w.terrain->world_height(p) - 0.25f * a->size - 0.1f);
  }
}

// The long-necked bodies carry seventeen neck bones between the last spine bone and the head, and
// their classes' neck fields name them in order (the neck bends split the chain by these indices).
TEST(RearingContent, TheSauropodsNeckIsSeventeenBonesLong) {
  for (const char* path : {"Dinos/Arge", "Dinos/Brach"}) {
    SCOPED_TRACE(path);
    know_the_classes();
    ContentWorld w;
    SpeciesFrame* a = w.Spawn<SpeciesFrame>(path, {0.0f, 0.0f, 0.0f}, false);
    ASSERT_NE(a, nullptr);
    std::string chain = a->specie + "/Root/Spine0/Spine1/Spine2/Spine3/Spine4";
    for (int i = 0; i < 17; ++i) {
      chain += "/Neck" + std::to_string(i);
      engine::Node* bone = a->node().find(chain);
      ASSERT_NE(bone, nullptr) << chain;
      const engine::FieldSlot slot = a->type().locate(a, "Neck" + std::to_string(i));
      EXPECT_EQ(static_cast<engine::Handle<engine::Node>*>(slot.address)->get(), bone);
    }
    EXPECT_NE(a->node().find(chain + "/Head"), nullptr);
  }
}
