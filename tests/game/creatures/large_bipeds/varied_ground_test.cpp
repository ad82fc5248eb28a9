/*
 * Checks the heights of the test world with uneven ground at its named spots, then puts a Carn on
 * the slope and in the deep water to see that it stands on the one and reports water without
 * ground in the other.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/creatures/large_bipeds/carn.hpp"
#include "tests/game/creatures/large_bipeds/species_fixture.hpp"

using zevo_test::ContentWorld;
using zevo_test::Ground;

TEST(VariedGround, SlopeShoreAndDeepWaterWhereTheyAreSaid) {
  ContentWorld w(200.0f, Ground::Varied);
  EXPECT_NEAR(w.On({0.0f, 0.0f, 10.0f}).y, 0.0f, 1e-3f) << "flat around the origin";
  EXPECT_NEAR(w.SlopeAt().y, 6.0f, 0.2f);
  EXPECT_NEAR(w.On({80.0f, 0.0f, 0.0f}).y, 12.0f, 1e-3f) << "the plateau";
  EXPECT_LT(w.ShoreAt().y, ContentWorld::kWaterLevel + 0.5f);
  EXPECT_GT(w.ShoreAt().y, ContentWorld::kWaterLevel - 1.0f) << "shallow at the shore";
  EXPECT_NEAR(w.DeepAt().y, -12.0f, 1e-3f);
  // A flat, dry world is what it was.
  ContentWorld flat;
  EXPECT_NEAR(flat.On({-70.0f, 0.0f, 0.0f}).y, 0.0f, 1e-3f);
}

TEST(VariedGround, AnAnimalStandsOnTheSlopeAndFindsTheWater) {
  struct Case {
    const char* where;
    bool ground, water;
  } cases[] = {{"slope", true, false}, {"deep", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    ContentWorld w(200.0f, Ground::Varied);
    const engine::Vec3 at = std::string(c.where) == "slope" ? w.SlopeAt() : w.DeepAt();
    // Half a unit above the ground at the chosen spot: the deep case therefore starts near the
    // bottom, at about -11.5, and not at the surface.
    Carn* a = w.Spawn<Carn>("Dinos/Carn", at + engine::Vec3{0.0f, 0.5f, 0.0f}, false);
    ASSERT_NE(a, nullptr);
    a->UseAI = false;  // no input: it stands
    w.Seconds(3.0);
    const engine::Vec3 p = a->transform().position();
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_GT(p.y, w.On(p).y - 0.5f) << "never sinks into the terrain";
    EXPECT_EQ(a->IsOnGround, c.ground);
    // Either flag counts, so the animal may end submerged or at the surface.
    EXPECT_EQ(a->IsInWater || a->IsOnWater, c.water);
  }
}
