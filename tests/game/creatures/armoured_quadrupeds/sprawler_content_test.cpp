// The sprawling quadrupeds' content templates in a scene: each class, AI and player, stands, walks,
// runs, bites, eats, sleeps (the Dimetrodon), dies and gets up, the player's animal after a revival;
// the Sarcosuchus lives at the shore and in deep water; nothing turns NaN or sinks into the ground.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/creatures/armoured_quadrupeds/dime.hpp"
#include "game/creatures/armoured_quadrupeds/sarco.hpp"
#include "game/foundation/player_prefs_key.hpp"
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

// Standing with foot placement on, every foot of the Dimetrodon comes down to the ground, on both
// sides, on the flat and across the slope (its right side uphill, where the feet as animated would
// stand 0.2 deep): the lowest of the wrist or ankle and its two toe bones lies near the terrain.
TEST(SprawlerContent, DimetrodonFeetStandOnTheFlatAndOnASlope) {
  ContentWorld w(200.0f, zevo_test::Ground::Varied);
  w.world.find_first<Manager>()->UseIK = true;
  Dime* flat = w.Spawn<Dime>("Dinos/Dime", w.On({0.0f, 0.0f, 0.0f}) + Vec3{0.0f, 0.5f, 0.0f}, false);
  Dime* slope = w.Spawn<Dime>("Dinos/Dime", w.SlopeAt() + Vec3{0.0f, 0.5f, 0.0f}, false);
  ASSERT_TRUE(flat && slope);
  flat->UseAI = slope->UseAI = false;  // they stand where they were put, facing +z
  w.Seconds(3.0);
  for (Dime* a : {flat, slope}) {
    SCOPED_TRACE(a == flat ? "flat" : "slope");
    ASSERT_TRUE(a->IsSetUp()) << a->SetUp();
    ASSERT_TRUE(a->IsOnGround);
    for (const char* foot : {"Right_Hand", "Left_Hand", "Right_Foot", "Left_Foot"}) {
      SCOPED_TRACE(foot);
      engine::FieldSlot slot = a->type().locate(a, foot);
      const engine::Transform* bone = &static_cast<engine::Handle<engine::Node>*>(slot.address)->get()->transform();
      float lowest = 1e9f;
      for (int depth = 0; depth < 3 && bone; ++depth) {
        lowest = std::min(lowest, bone->position().y - w.terrain->world_height(bone->position()));
        bone = bone->child_count() > 0 ? bone->child(0) : nullptr;
      }
      // Standing as animated, the toe joints lie a little inside the foot's skin, below the ground.
      EXPECT_GT(lowest, -0.12f) << "in the ground";
      EXPECT_LT(lowest, 0.05f) << "above the ground";
    }
  }
}

// It has no sleep: the held-down state the check asks for is its eating in water.
TEST(SprawlerContent, SarcosuchusLivesItsWholeCycle) {
  zevo_test::live_cycle<Sarco, SarcoMove>("Sarco", kSarcoStates,
                                          {"Idle1A", "Walk", "Run", "StepAtk1", "EatA", "SwimEat", "Die1", "Die1-"},
                                          [](ContentWorld&, auto*) {});
}

// At the shore and in deep water the AI's animals keep their heads for a while: nothing NaN, never
// below the terrain, the one in the sea still in the water (the sea reaches far: it swims off the
// shore the whole time).
TEST(SprawlerContent, SarcosuchusAtTheShoreAndInDeepWater) {
  ContentWorld w(400.0f, zevo_test::Ground::Varied);
  w.world.find_first<Manager>()->UseIK = true;
  Sarco* shore = w.Spawn<Sarco>("Dinos/Sarco", w.ShoreAt() + Vec3{0.0f, 0.5f, 0.0f}, false);
  Sarco* deep = w.Spawn<Sarco>("Dinos/Sarco", w.DeepAt() + Vec3{0.0f, 0.5f, 0.0f}, false);
  ASSERT_TRUE(shore && deep);
  for (int i = 0; i < 8; ++i) {
    w.Seconds(1.0);
    for (const Sarco* c : {shore, deep}) zevo_test::check_sound(w, *c);
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_TRUE(deep->IsInWater || deep->IsOnWater) << "the one in the sea stays in the water";
}

// The player's animal on its own controller walks down the shore into the sea, swims out (its states
// the swimming ones, its speed without the land bonus) and comes back up the shore onto dry land.
TEST(SprawlerContent, SarcosuchusPlayerWalksIntoTheSeaSwimsAndWalksOut) {
  ContentWorld w(400.0f, zevo_test::Ground::Varied);
  SarcoMove* p = w.Spawn<SarcoMove>("Dinos/SarcoMove", w.On({-5.0f, 0.0f, 0.0f}) + Vec3{0.0f, 0.5f, 0.0f}, true);
  ASSERT_NE(p, nullptr);
  w.Seconds(0.5);
  ASSERT_TRUE(p->IsSetUp()) << p->SetUp();
  ASSERT_TRUE(p->IsControlled());
  PlayerPrefsKey::MoveControlType = 1;
  auto head_for = [&](float yaw, double secs, auto until) {
    w.orbit->set_x_axis(yaw);  // the orbit rig turns the camera behind the animal
    w.input.controller().set_stick({0.0f, 1.0f});
    for (int i = 0; i < static_cast<int>(secs / 0.02) && !until(); ++i) {
      w.world.step_frame(0.02);
      zevo_test::check_sound(w, *p);
      if (::testing::Test::HasFailure()) return;
    }
  };
  bool swam = false;
  head_for(-90.0f, 40.0, [&] {
    swam = swam || (p->IsInWater && p->OnAnm.valid() &&
                    p->OnAnm.full_name().str().rfind("Sarco|Swim", 0) == 0);
    return swam && p->transform().position().x < -60.0f;
  });
  EXPECT_TRUE(swam) << "swims";
  EXPECT_LT(p->transform().position().x, -40.0f) << "out at sea";
  head_for(90.0f, 60.0, [&] { return p->IsOnGround && !p->IsInWater && !p->IsOnWater && p->transform().position().x > -10.0f; });
  PlayerPrefsKey::MoveControlType = 0;
  w.input.controller().set_stick({0.0f, 0.0f});
  EXPECT_GT(p->transform().position().x, -10.0f) << "back on land";
  EXPECT_TRUE(p->IsOnGround);
}
