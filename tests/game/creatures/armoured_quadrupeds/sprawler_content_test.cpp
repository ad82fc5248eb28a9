// The sprawling quadrupeds' content templates in a scene: each class, AI and player, stands, walks,
// runs, bites, eats, sleeps (the Dimetrodon), dies and gets up, the player's animal after a revival;
// the Dimetrodon's four feet come down on a slope; the Sarcosuchus lives at the shore and in deep
// water; nothing turns NaN or sinks into the ground.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/creatures/armoured_quadrupeds/dime.hpp"
#include "game/creatures/armoured_quadrupeds/sarco.hpp"
#include "tests/game/creatures/armoured_quadrupeds/horned_fixture.hpp"

using engine::Vec3;
using zevo_test::ContentWorld;

namespace {

const std::vector<std::string> kDimeStates = {"Idle1A", "Walk", "Run", "WalkAtk", "EatA",  "Sleep",
                                              "Die1",   "Die1-", "ToSleep1", "Idle2C"};
const std::vector<std::string> kSarcoStates = {"Idle1A", "Walk", "Run", "StepAtk1", "EatA", "SwimEat",
                                               "Die1",   "Die1-", "SwimGlide", "IdleB"};

}  // namespace

TEST(SprawlerContent, DimetrodonLivesItsWholeCycle) {
  zevo_test::live_cycle<Dime, DimeMove>("Dime", kDimeStates,
                                        {"Idle1A", "Walk", "Run", "WalkAtk", "EatA", "Sleep", "Die1", "Die1-"},
                                        [](ContentWorld&, auto*) {});
}

// It has no sleep: the held-down state the check asks for is its eating in water.
TEST(SprawlerContent, SarcosuchusLivesItsWholeCycle) {
  zevo_test::live_cycle<Sarco, SarcoMove>("Sarco", kSarcoStates,
                                          {"Idle1A", "Walk", "Run", "StepAtk1", "EatA", "SwimEat", "Die1", "Die1-"},
                                          [](ContentWorld&, auto*) {});
}

TEST(SprawlerContent, DimetrodonFeetOnASlopeAndTheSarcosuchusAtTheShoreAndInDeepWater) {
  ContentWorld w(200.0f, zevo_test::Ground::Varied);
  w.world.find_first<Manager>()->UseIK = true;
  Dime* a = w.Spawn<Dime>("Dinos/Dime", w.SlopeAt() + Vec3{0.0f, 0.5f, 0.0f}, false);
  ASSERT_NE(a, nullptr);
  a->UseAI = false;
  Sarco* shore = w.Spawn<Sarco>("Dinos/Sarco", w.ShoreAt() + Vec3{0.0f, 0.5f, 0.0f}, false);
  Sarco* deep = w.Spawn<Sarco>("Dinos/Sarco", w.DeepAt() + Vec3{0.0f, 0.5f, 0.0f}, false);
  ASSERT_TRUE(shore && deep);
  w.Seconds(3.0);
  ASSERT_TRUE(a->IsSetUp()) << a->SetUp();
  ASSERT_TRUE(a->IsOnGround);
  zevo_test::check_four_feet_above_ground(w, *a, -0.05f, 0.25f);
  w.Seconds(20.0);
  for (const Creature* c : {static_cast<const Creature*>(a), static_cast<const Creature*>(shore),
                            static_cast<const Creature*>(deep)}) {
    SCOPED_TRACE(c->node().name());
    zevo_test::check_sound(w, *c);
  }
  EXPECT_TRUE(deep->IsInWater || deep->IsOnWater) << "the one in the sea stays in the water";
}
