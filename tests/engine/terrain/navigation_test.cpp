// The navigation stand-in: walkable ground by slope and height, nearest points, edges and the agent.

#include "engine/terrain/navigation.hpp"

#include <gtest/gtest.h>

#include "engine/scene/world.hpp"
#include "engine/terrain/terrain.hpp"

namespace {

using namespace engine;

// 64 x 64 terrain from (0, 0, 0), 1 unit between samples: a low plain (height 2) for x < 30, a cliff
// rising 10 over x 30..32, and a high plain (height 12) beyond.
struct Plains {
  NavigationSettings saved = navigation_settings();
  World world;
  Terrain* terrain = world.create_node("terrain")->add_component<Terrain>();
  Plains() {
    terrain->set_size({64, 20, 64});
    terrain->set_resolution(65);
    std::vector<float> h;
    for (int z = 0; z < 65; ++z) {
      for (int x = 0; x < 65; ++x) h.push_back(x <= 30 ? 0.1f : x >= 32 ? 0.6f : 0.35f);
    }
    EXPECT_TRUE(terrain->set_heights(0, 0, 65, 65, h));
    navigation_settings() = NavigationSettings{};
  }
  ~Plains() { navigation_settings() = saved; }
};

TEST(Navigation, WalkableGroundFollowsSlopeAndHeightLimits) {
  Plains p;
  EXPECT_TRUE(nav_is_walkable({10, 50, 10}));
  EXPECT_FALSE(nav_is_walkable({31, 0, 10}));
  EXPECT_TRUE(nav_is_walkable({40, 0, 10}));
  EXPECT_FALSE(nav_is_walkable({100, 0, 10}));  // off the terrain
  navigation_settings().min_height = 5.0f;
  EXPECT_FALSE(nav_is_walkable({10, 50, 10}));
  EXPECT_TRUE(nav_is_walkable({40, 0, 10}));
  navigation_settings().min_height = -kInfinity;
  navigation_settings().max_slope = 90.0f;
  EXPECT_TRUE(nav_is_walkable({31, 0, 10}));
}

TEST(Navigation, NearestWalkablePointWithinADistance) {
  Plains p;
  NavHit hit;
  ASSERT_TRUE(nav_sample_position({10, 3, 10}, hit, 2.0f));
  EXPECT_TRUE(near(hit.position, {10, 2, 10}, 1e-4f));
  EXPECT_NEAR(hit.distance, 1.0f, 1e-4f);
  EXPECT_TRUE(near(hit.normal, Vec3::up(), 1e-5f));
  // Over the cliff the nearest walkable ground is on the low side's edge.
  ASSERT_TRUE(nav_sample_position({31, 2, 10}, hit, 3.0f));
  EXPECT_LE(hit.position.x, 30.0f + 1e-4f);
  EXPECT_GE(hit.position.x, 29.0f);
  EXPECT_FALSE(nav_sample_position({31, 7, 10}, hit, 0.5f));
  EXPECT_FALSE(hit.hit);
  // Too far above the ground.
  EXPECT_FALSE(nav_sample_position({10, 30, 10}, hit, 5.0f));
}

TEST(Navigation, RayReportsWhereWalkableGroundEnds) {
  Plains p;
  NavHit hit;
  EXPECT_FALSE(nav_raycast({5, 2, 10}, {25, 2, 40}, hit));
  EXPECT_TRUE(near(hit.position, {25, 2, 40}, 1e-3f));
  ASSERT_TRUE(nav_raycast({5, 2, 10}, {50, 12, 10}, hit));
  EXPECT_GE(hit.position.x, 29.5f);
  EXPECT_LE(hit.position.x, 30.5f);
  EXPECT_NEAR(hit.distance, hit.position.x - 5.0f, 1e-3f);
  // Starting off the walkable ground ends at once.
  ASSERT_TRUE(nav_raycast({31, 7, 10}, {5, 2, 10}, hit));
  EXPECT_NEAR(hit.distance, 0.0f, 1e-6f);
}

TEST(Navigation, AgentWalksToItsDestinationAndStopsAtEdges) {
  Plains p;
  Node* n = p.world.create_node("walker");
  n->transform().set_position({5, 2, 10});
  auto* agent = n->add_component<PathMover>();
  agent->set_speed(5.0f);
  ASSERT_TRUE(agent->set_destination({15, 2, 10}));
  p.world.run_for(1.0, 0.02);
  EXPECT_TRUE(agent->has_path());
  EXPECT_GT(agent->velocity().x, 4.0f);
  p.world.run_for(2.0, 0.02);
  EXPECT_FALSE(agent->has_path());
  EXPECT_TRUE(near(n->transform().position(), {15, 2, 10}, 0.05f));
  // Toward the cliff the path ends on the low side.
  ASSERT_TRUE(agent->set_destination({50, 12, 10}));
  EXPECT_LE(agent->destination().x, 30.5f);
  p.world.run_for(6.0, 0.02);
  EXPECT_LE(n->transform().position().x, 30.5f);
  EXPECT_NEAR(n->transform().position().y, 2.0f, 1e-3f);
  // A reset stops it.
  ASSERT_TRUE(agent->set_destination({5, 2, 10}));
  p.world.run_for(0.5, 0.02);
  agent->reset_path();
  p.world.run_for(2.0, 0.02);
  EXPECT_FALSE(agent->has_path());
  EXPECT_EQ(agent->velocity(), Vec3::zero());
  const Vec3 at = n->transform().position();
  p.world.run_for(0.5, 0.02);
  EXPECT_EQ(n->transform().position(), at);
}

}  // namespace
