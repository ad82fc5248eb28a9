// The horned quadrupeds' content templates in a scene: each class, AI and player, stands, walks,
// runs, charges, attacks standing, eats, sits, sleeps, dies and gets up; the player's animal comes
// back after a revival; across a slope the four feet are placed; nothing turns NaN or sinks.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/terrain/terrain.hpp"
#include "tests/game/creatures/armoured_quadrupeds/horned_fixture.hpp"

using engine::Vec3;
using zevo_test::ContentWorld;

namespace {

const zevo_test::LifeStates kTwoSet{"Idle1A", "Walk", "Run", "IdleAtk1", "EatC", "Sleep", "Die1", "Die1-"};
const zevo_test::LifeStates kOneSet{"IdleA", "Walk", "Run", "IdleAtk", "EatC", "Sleep", "Die", "Die-"};

// Eating: EatC is the eating state that holds the head down (OnReset).
// The states the life checks do not visit: the charge pushes ahead and attacks; sitting holds still.
template <class T>
void check_charge_and_sit(ContentWorld& w, T* a, const std::string& prefix, const char* sit) {
  a->body->set_velocity({});
  const Vec3 p0 = a->transform().position();
  const auto [attacked, held] = zevo_test::hold_state(w, *a, prefix, "RunAtk1", 0.3);
  (void)held;
  EXPECT_TRUE(attacked) << "charges";
  if (a->UseAI) {
    EXPECT_GT(engine::dot(a->transform().position() - p0, a->transform().forward()), 0.2f);
  }
  EXPECT_TRUE(zevo_test::hold_state(w, *a, prefix, sit, 0.3).second) << "sits";
}

template <class Ai, class Move>
void live(const std::string& prefix, const zevo_test::LifeStates& life, const char* sit) {
  zevo_test::live_cycle<Ai, Move>(prefix, zevo_test::horned_states(prefix), life,
                                  [&](ContentWorld& w, auto* a) { check_charge_and_sit(w, a, prefix, sit); });
}

}  // namespace

TEST(HornedContent, StyracosaurusLivesItsWholeCycle) { live<Styra, StyraMove>("Styra", kTwoSet, "SitIdle"); }
TEST(HornedContent, TriceratopsLivesItsWholeCycle) { live<Tric, TricMove>("Tric", kTwoSet, "SitIdle"); }
TEST(HornedContent, ProtoceratopsLivesItsWholeCycle) { live<Proto, ProtoMove>("Proto", kOneSet, "SitIdle"); }

// On the varied ground's slope every wrist and ankle comes down to the ground (standing on the flat
// they are about a tenth above it, over their toes): the uphill ones are drawn up, the downhill ones
// reach down. On the shore and in deep water the animals keep their heads: nothing NaN, never below
// the terrain.
TEST(HornedContent, FourFeetOnASlopeAndAnAnimalAtTheShoreAndInDeepWater) {
  ContentWorld w(200.0f, zevo_test::Ground::Varied);
  w.world.find_first<Manager>()->UseIK = true;
  Styra* a = w.Spawn<Styra>("Dinos/Styra", w.SlopeAt() + Vec3{0.0f, 0.5f, 0.0f}, false);
  ASSERT_NE(a, nullptr);
  a->UseAI = false;  // stands where it was put, facing +z: its right side uphill
  Tric* shore = w.Spawn<Tric>("Dinos/Tric", w.ShoreAt() + Vec3{0.0f, 0.5f, 0.0f}, false);
  Proto* deep = w.Spawn<Proto>("Dinos/Proto", w.DeepAt() + Vec3{0.0f, 0.5f, 0.0f}, false);
  w.Seconds(3.0);
  ASSERT_TRUE(a->IsSetUp()) << a->SetUp();
  ASSERT_TRUE(a->IsOnGround);
  zevo_test::check_four_feet_above_ground(w, *a, 0.0f, 0.25f);
  w.Seconds(20.0);
  for (const Creature* c : {static_cast<const Creature*>(a), static_cast<const Creature*>(shore),
                            static_cast<const Creature*>(deep)}) {
    SCOPED_TRACE(c->node().name());
    zevo_test::check_sound(w, *c);
  }
  EXPECT_TRUE(deep->IsInWater || deep->IsOnWater) << "the small one is in the deep water";
}
