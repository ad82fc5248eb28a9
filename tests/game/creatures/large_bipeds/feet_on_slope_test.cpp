// The large bipeds' bodies as content gives them: each species' set-up accepts the rig of its feet,
// and standing across a slope both feet come down onto the ground, the lower one reaching down and
// the upper one drawn up.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/terrain/terrain.hpp"
#include "game/creatures/large_bipeds/bary.hpp"
#include "game/creatures/large_bipeds/carn.hpp"
#include "game/creatures/large_bipeds/pachy.hpp"
#include "game/creatures/large_bipeds/rex.hpp"
#include "game/creatures/large_bipeds/spino_no_swim.hpp"
#include "tests/game/creatures/large_bipeds/species_fixture.hpp"

namespace {

using engine::Transform;
using engine::Vec3;
using zevo_test::ContentWorld;

constexpr float kRise = 0.3f;  // height gained per unit of x (about 17 degrees)
constexpr float kMid = 30.0f;  // the ground's height over the origin (the west edge of 200 at 0)

// Turns the fixture's flat terrain into a plane rising along +x, at kMid over the origin.
void Slope(ContentWorld& w) {
  engine::Terrain* t = w.world.find_first<engine::Terrain>();
  ASSERT_NE(t, nullptr);
  const int n = t->resolution();
  const float x0 = t->position().x;  // the terrain's own height stays 0, its west edge at 0 too
  std::vector<float> heights(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x)
      heights[static_cast<std::size_t>(z * n + x)] = (kRise * (x0 + static_cast<float>(x) * t->spacing_x()) + kMid) /
                                                       t->size().y;
  t->set_enabled(false);  // enabling it again rebuilds its collider from the new heights
  ASSERT_TRUE(t->set_heights(0, 0, n, n, heights));
  t->set_enabled(true);
}

// The lowest point of a foot: its ankle and every bone below it (the toes), against the ground
// under each.
float FootClearance(const Transform& ankle, const engine::Terrain& ground) {
  float lowest = ankle.position().y - ground.world_height(ankle.position());
  for (int i = 0; i < ankle.child_count(); ++i) {
    const Transform* c = ankle.child(i);
    if (c->node().name().find("Mesh") != std::string::npos) continue;  // the foot's skin, not a bone
    lowest = std::min(lowest, FootClearance(*c, ground));
  }
  return lowest;
}

template <class Species>
void StandAcrossTheSlope(const char* path) {
  SCOPED_TRACE(path);
  ContentWorld w;
  Slope(w);
  w.world.find_first<Manager>()->UseIK = true;
  const engine::Terrain& ground = *w.world.find_first<engine::Terrain>();
  Species* a = w.Spawn<Species>(path, {0.0f, kMid + 0.5f, 0.0f}, false);
  ASSERT_NE(a, nullptr);
  a->UseAI = false;  // stands where it was put, facing +z: its right foot on the upper side
  w.Seconds(3.0);
  ASSERT_TRUE(a->IsSetUp()) << a->SetUp();
  ASSERT_TRUE(a->IsOnGround);
  const Transform* right = &a->Right_Foot0->transform();
  const Transform* left = &a->Left_Foot0->transform();
  ASSERT_GT(right->position().x, left->position().x);
  const float r = FootClearance(*right, ground), l = FootClearance(*left, ground);
  EXPECT_NEAR(r, 0.0f, 0.1f) << "the upper foot is drawn up onto the ground";
  EXPECT_NEAR(l, 0.0f, 0.1f) << "the lower foot reaches down to the ground";
}

TEST(FeetOnASlope, EachLargeBipedPutsBothFeetOnTheGround) {
  StandAcrossTheSlope<Carn>("Dinos/Carn");
  StandAcrossTheSlope<Bary>("Dinos/Bary");
  StandAcrossTheSlope<Rex>("Dinos/Rex");
  StandAcrossTheSlope<Pachy>("Dinos/Pachy");
  StandAcrossTheSlope<Spino_NoSwim>("Dinos/Spino_NoSwim");
}

// A body that lacks a bone its feet's rig turns is refused at set-up, by its name and the bone.
TEST(FeetOnASlope, ABodyWithoutTheToesItsRigTurnsIsRejected) {
  ContentWorld w;
  Carn* a = w.Spawn<Carn>("Dinos/Carn", {0.0f, 0.5f, 0.0f}, false);
  ASSERT_NE(a, nullptr);
  w.Seconds(0.1);
  ASSERT_EQ(a->SetUp(), "");
  const std::string foot = a->specie + "/Root/Right_Hips/Right_Leg/Right_Foot0/Right_Foot1";
  engine::Node* toe = a->node().find(foot + "/Right_Toe2");
  ASSERT_NE(toe, nullptr);
  w.world.destroy(toe);
  w.Seconds(0.02);
  EXPECT_EQ(a->SetUp(), a->node().name() + ": the LgBiped foot placement needs 3 children of bone '" + foot +
                            "' (the bone has 2)");
  EXPECT_FALSE(a->IsSetUp());
}

}  // namespace
