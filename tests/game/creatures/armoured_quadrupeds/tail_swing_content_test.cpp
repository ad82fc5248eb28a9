// The tail-swinging quadrupeds' content templates in a scene: each class, AI and player, stands,
// walks, runs, swings its tail (turning round), eats, sits, sleeps, dies and gets up; the player's
// animal comes back after a revival; across a slope the four feet are placed; nothing turns NaN or
// sinks.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/terrain/terrain.hpp"
#include "game/creatures/armoured_quadrupeds/anky.hpp"
#include "game/creatures/armoured_quadrupeds/kent.hpp"
#include "game/creatures/armoured_quadrupeds/steg.hpp"
#include "tests/game/creatures/armoured_quadrupeds/horned_fixture.hpp"

using engine::Vec3;
using zevo_test::ContentWorld;

namespace {

const zevo_test::LifeStates kLife{"Idle1A", "Walk", "Run", "AtkA", "EatC", "Sleep", "Die1", "Die1-"};

// The swing at an attacker's side turns the animal round while it strikes; sitting holds still.
template <class T>
void check_swing_and_sit(ContentWorld& w, T* a, const std::string& prefix) {
  const Vec3 f0 = a->transform().forward();
  const auto [attacked, held] = zevo_test::hold_state(w, *a, prefix, "AtkB+", 0.3);
  (void)held;
  EXPECT_TRUE(attacked) << "swings at the attacker";
  EXPECT_TRUE(a->OnTailAttack);
  EXPECT_LT(engine::dot(a->transform().forward(), f0), 0.9f) << "and turns with the swing";
  EXPECT_TRUE(zevo_test::hold_state(w, *a, prefix, "SitIdle", 0.3).second) << "sits";
}

template <class Ai, class Move>
void live(const std::string& prefix) {
  zevo_test::live_cycle<Ai, Move>(prefix, zevo_test::tail_swing_states(), kLife,
                                  [&](ContentWorld& w, auto* a) { check_swing_and_sit(w, a, prefix); });
}

}  // namespace

TEST(TailSwingContent, KentrosaurusLivesItsWholeCycle) { live<Kent, KentMove>("Kent"); }
TEST(TailSwingContent, AnkylosaurusLivesItsWholeCycle) { live<Anky, AnkyMove>("Anky"); }
TEST(TailSwingContent, StegosaurusLivesItsWholeCycle) { live<Steg, StegMove>("Steg"); }

// On the varied ground's slope every wrist and ankle comes down to the ground.
TEST(TailSwingContent, FourFeetOnASlope) {
  ContentWorld w(200.0f, zevo_test::Ground::Varied);
  w.world.find_first<Manager>()->UseIK = true;
  Steg* a = w.Spawn<Steg>("Dinos/Steg", w.SlopeAt() + Vec3{0.0f, 0.5f, 0.0f}, false);
  ASSERT_NE(a, nullptr);
  a->UseAI = false;
  w.Seconds(3.0);
  ASSERT_TRUE(a->IsSetUp()) << a->SetUp();
  ASSERT_TRUE(a->IsOnGround);
  for (const char* foot : {"Right_Foot", "Left_Foot", "Right_Hand", "Left_Hand"}) {
    SCOPED_TRACE(foot);
    const engine::Transform& ankle = zevo_test::bone(*a, foot);
    const float above = ankle.position().y - w.terrain->world_height(ankle.position());
    EXPECT_GT(above, 0.0f);
    EXPECT_LT(above, 0.3f);
  }
  zevo_test::check_sound(w, *a);
}
