// Height fields: windows, height and normal samples, the collider, casts and detail layers.

#include "engine/terrain/terrain.hpp"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "tests/engine/physics/physics_fixtures.hpp"

namespace {

using namespace physics_test;

// A 64 x 20 x 64 terrain on the walk layer with its corner at (-32, 5, -32).
struct Field {
  // Declared before physics and node, which are initialised from it; members are initialised in
  // declaration order.
  World world;
  PhysicsWorld& physics = PhysicsWorld::of(world);
  Node* node = world.create_node("terrain");
  Terrain* terrain = nullptr;
  TerrainCollider* collider = nullptr;
  // With 33 samples over 64 units the spacing is 2, so sample i lies at -32 + 2i. Heights start at
  // 0, which puts the ground at y = 5 until a test changes it.
  explicit Field(int resolution = 33) {
    node->set_layer(kLayerWalk);
    node->transform().set_position({-32, 5, -32});
    terrain = node->add_component<Terrain>();
    terrain->set_size({64, 20, 64});
    terrain->set_resolution(resolution);
    collider = node->add_component<TerrainCollider>();
  }
  // Values go in row by row with x running fastest, the order set_heights() reads. A failed ASSERT
  // here only returns from fill(); the calling test goes on.
  void fill(const std::function<float(int, int)>& h) {
    const int r = terrain->resolution();
    std::vector<float> v;
    for (int z = 0; z < r; ++z) {
      for (int x = 0; x < r; ++x) v.push_back(h(x, z));
    }
    ASSERT_TRUE(terrain->set_heights(0, 0, r, r, v));
  }
  float ground_ray(float x, float z, const QueryFilter& f = layer_bit(kLayerWalk)) {
    RayHit hit;
    // A miss gives a value far below any ground, so a height comparison fails instead of passing
    // by chance.
    if (!physics.raycast({x, 100, z}, Vec3::down(), hit, kInfinity, f)) return -1e9f;
    return hit.point.y;
  }
};

TEST(Terrain, HeightWindowsRoundTripAndBadWritesChangeNothing) {
  Field f;
  const float values[] = {0.1f, 0.2f, 1.7f, -0.3f, 0.5f, 0.6f};
  // The window is 3 wide and 2 deep from (4, 7). The third value, 1.7, lands on (6, 7) and is
  // clamped to 1; the fourth, -0.3, starts the next row at (4, 8) and is clamped to 0.
  ASSERT_TRUE(f.terrain->set_heights(4, 7, 3, 2, values));
  EXPECT_EQ(f.terrain->heights(4, 7, 3, 2), (std::vector<float>{0.1f, 0.2f, 1.0f, 0.0f, 0.5f, 0.6f}));
  EXPECT_EQ(f.terrain->height(6, 7), 1.0f);
  EXPECT_EQ(f.terrain->height(4, 8), 0.0f);
  LogCapture log;
  const float nan_values[] = {0.1f, std::nanf(""), 0.1f, 0.1f, 0.1f, 0.1f};
  // One NaN rejects the whole window; unlike values outside 0..1 it is not clamped.
  EXPECT_FALSE(f.terrain->set_heights(4, 7, 3, 2, nan_values));
  // Columns 31 to 33 are asked for, and the last valid one is 32.
  EXPECT_FALSE(f.terrain->set_heights(31, 7, 3, 2, values));  // past the edge
  EXPECT_FALSE(f.terrain->set_heights(4, 7, 2, 2, values));   // wrong count
  EXPECT_TRUE(f.terrain->heights(-1, 0, 2, 2).empty());
  // Three refused writes and the read from column -1, one warning each.
  EXPECT_EQ(log.count(LogLevel::Warning), 4u);
  EXPECT_EQ(f.terrain->height(4, 7), 0.1f);
}

TEST(Terrain, HeightSamplesAgreeWithTheColliderEverywhere) {
  Field f;
  Random rng(7);
  // With random corners a cell's four heights seldom lie in one plane, so the two results agree
  // only if both interpolate across the cell in the same way.
  f.fill([&](int, int) { return rng.range(0.0f, 1.0f); });
  f.physics.step(0.02);
  for (int i = 0; i < 300; ++i) {
    const float x = rng.range(-31.9f, 31.9f), z = rng.range(-31.9f, 31.9f);
    // sample_height() measures from the terrain's base, so the base height of 5 is added to
    // compare with a world-space hit.
    const float expected = 5.0f + f.terrain->sample_height({x, 0, z});
    EXPECT_NEAR(f.ground_ray(x, z), expected, 2e-3f) << x << ", " << z;
  }
  // Outside the area the edge height is used.
  EXPECT_EQ(f.terrain->sample_height({-100, 0, -100}), f.terrain->height(0, 0) * 20.0f);
}

TEST(Terrain, PlanarSlopeGivesExactHeightsAndNormals) {
  Field f;
  const int r = f.terrain->resolution();
  f.fill([&](int x, int) { return static_cast<float>(x) / static_cast<float>(r - 1); });
  // Height rises by 20 across 64 in x.
  for (float x : {-32.0f, -10.3f, 0.0f, 17.77f, 32.0f}) {
    EXPECT_NEAR(f.terrain->sample_height({x, 0, 3.3f}), (x + 32.0f) / 64.0f * 20.0f, 1e-4f);
  }
  const Vec3 n = f.terrain->interpolated_normal(0.37f, 0.61f);
  // The arguments are fractions of the terrain from 0 to 1, not world positions. A rise of 20 over
  // 64 along x tilts the normal toward -x.
  EXPECT_TRUE(near(n, normalize(Vec3{-20.0f / 64.0f, 1.0f, 0.0f}), 1e-5f));
  // atan(0.3125) is about 17.35 degrees.
  EXPECT_NEAR(f.terrain->steepness(0.5f, 0.5f), std::atan(20.0f / 64.0f) * kRad2Deg, 1e-3f);
  EXPECT_TRUE(near(f.terrain->interpolated_normal(0.5f, 0.5f), f.terrain->interpolated_normal(0.5f, 0.9f), 1e-6f));
}

TEST(Terrain, PointsThatAreNotNumbersSampleTheBaseHeight) {
  Field f;
  // An ordinary point would sample 0.5 * 20 = 10 here, so a result of 0 can only be the fallback.
  f.fill([](int, int) { return 0.5f; });
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (Vec3 p : {Vec3{nan, 0, 0}, Vec3{0, 0, nan}, Vec3{inf, 0, -inf}}) {
    EXPECT_EQ(f.terrain->sample_height(p), 0.0f);
  }
  EXPECT_EQ(f.terrain->interpolated_normal(nan, 0.5f), Vec3::up());
}

TEST(Terrain, RaysFromUnderTheSurfaceDoNotHitIt) {
  Field f;
  f.fill([](int, int) { return 0.5f; });  // surface at 15
  EXPECT_TRUE(f.physics.raycast({0, 20, 0}, Vec3::down(), 10.0f));
  // This ray would cross the surface at 15 halfway along its length, so the miss shows that the
  // field is hit from above only.
  EXPECT_FALSE(f.physics.raycast({0, 10, 0}, Vec3::up(), 10.0f));
  // Climbs 0.1 per unit, so it is at y = 13.2 when it passes the edge at x = 32, below the surface
  // all the way.
  EXPECT_FALSE(f.physics.raycast({0, 10, 0}, {1, 0.1f, 0}, kInfinity));
}

TEST(Terrain, HeightEditsReachTheCollider) {
  Field f;
  EXPECT_NEAR(f.ground_ray(0, 0), 5.0f, 1e-4f);
  const std::vector<float> raised(25, 0.75f);
  // Samples 14 to 18 cover -4 to 4 on both axes, around the ray at 0. The new ground is 5 + 0.75 *
  // 20 = 20, and the ray sees it without a physics step in between.
  ASSERT_TRUE(f.terrain->set_heights(14, 14, 5, 5, raised));
  EXPECT_NEAR(f.ground_ray(0, 0), 20.0f, 1e-4f);
  // Resizing rebuilds the collider over the new array.
  f.terrain->set_resolution(65);
  // Back to the base: the raised heights are not carried over to the new resolution.
  EXPECT_NEAR(f.ground_ray(0, 0), 5.0f, 1e-4f);
  // At 65 samples the spacing is 1, so sample 32 is the one at 0. A single full-height sample
  // makes a peak at 5 + 20 = 25.
  ASSERT_TRUE(f.terrain->set_heights(32, 32, 1, 1, std::vector<float>{1.0f}));
  EXPECT_NEAR(f.ground_ray(0, 0), 25.0f, 1e-4f);
}

TEST(Terrain, CastsAgainstTriggersAndBodiesOverTheTerrain) {
  Field f;
  f.fill([](int, int) { return 0.25f; });  // ground at 10
  // A water surface trigger at 12 and an animal body on "Player" between.
  Node* water = box_node(f.world, "water", {0, 12, 0}, {64, 0.2f, 64});
  water->set_layer(kLayerWater);
  water->get_component<Collider>()->set_trigger(true);
  Node* animal = sphere_node(f.world, "animal", {3, 15, 3}, 1.0f);
  animal->set_layer(kLayerPlayer);
  free_body(animal);
  const LayerMask walk_and_water = layer_mask({"WalkLayer", "Water"});
  RayHit hit;
  ASSERT_TRUE(f.physics.raycast({0, 30, 0}, Vec3::down(), hit, kInfinity, walk_and_water));
  // The trigger near 12 is met before the ground at 10, so this filter counts triggers until told
  // to ignore them.
  EXPECT_EQ(hit.node(), water);
  ASSERT_TRUE(f.physics.raycast({0, 30, 0}, Vec3::down(), hit, kInfinity, {walk_and_water, TriggerHits::Ignore}));
  EXPECT_EQ(hit.node(), f.node);
  EXPECT_NEAR(hit.point.y, 10.0f, 1e-4f);
  EXPECT_TRUE(near(hit.normal, Vec3::up(), 1e-5f));
  // The body is in the way of the default mask but never of a mask without its layer.
  ASSERT_TRUE(f.physics.raycast({3, 30, 3}, Vec3::down(), hit));
  // The animal's centre at 15 is above both the water and the ground, so a ray from 30 meets it
  // first.
  EXPECT_EQ(hit.node(), animal);
  ASSERT_TRUE(f.physics.raycast({3, 30, 3}, Vec3::down(), hit, kInfinity, layer_bit(kLayerWalk)));
  EXPECT_EQ(hit.node(), f.node);
  // A sphere cast down lands on the ground.
  ASSERT_TRUE(f.physics.sphere_cast({-10, 30, -10}, 0.5f, Vec3::down(), hit, kInfinity, layer_bit(kLayerWalk)));
  // The distance is how far the centre travels: from 30 down to 10.5, where a sphere of radius 0.5
  // touches ground at 10.
  EXPECT_NEAR(hit.distance, 19.5f, 1e-2f);
}

TEST(Terrain, BodiesFallOntoTheTerrainAndRestThere) {
  Field f;
  const int r = f.terrain->resolution();
  f.fill([&](int x, int) { return 0.3f + 0.1f * static_cast<float>(x) / static_cast<float>(r - 1); });
  Node* n = f.world.create_node("capsule");
  n->transform().set_position({4, 25, -6});
  auto* capsule = n->add_component<CapsuleCollider>();
  capsule->set_radius(0.5f);
  capsule->set_height(2.0f);
  // A foot trigger at the bottom of the capsule, as animals carry for their step sounds.
  Node* foot = sphere_node(f.world, "foot", {4, 24, -6}, 0.3f, n);
  foot->get_component<Collider>()->set_trigger(true);
  Body* body = n->add_component<Body>();
  // Only falling is left free. The capsule stays upright and cannot slide down the slope, so it
  // rests above the same x and z.
  body->set_constraints(kFreezeRotation | kFreezePositionX | kFreezePositionZ);
  auto* log = n->add_component<EventLog>();
  step(f.world, 150);
  const float ground = f.terrain->world_height(n->transform().position());
  // The capsule is 2 high, so its bottom is 1 below its centre.
  EXPECT_NEAR(n->transform().position().y - 1.0f, ground, 0.05f);
  ASSERT_GE(log->count("contact_enter"), 1);
  EXPECT_EQ(log->seen[0].other, "terrain");
  // The trigger belongs to the child node, yet its event arrives at the log on the body's node.
  EXPECT_EQ(log->count("trigger_enter"), 1);
  EXPECT_EQ(log->count("contact_exit"), 0);
  // Added after the landing, so it sees only the two steps that follow: one stay per step for the
  // capsule's contact and one for the foot trigger.
  auto* ground_log = f.node->add_component<EventLog>();
  step(f.world, 2);
  EXPECT_EQ(ground_log->count("trigger_stay"), 2);
  EXPECT_EQ(ground_log->count("contact_stay"), 2);
}

TEST(Terrain, DetailLayersHoldIntegerDensities) {
  Field f;
  f.terrain->set_detail_resolution(64);
  f.terrain->set_detail_layer_count(2);
  const int dens[] = {1, 0, 3, 7};
  // The layer comes after the window here but first in detail_density(). The four values fill two
  // rows, so the 7 lands on (11, 21).
  ASSERT_TRUE(f.terrain->set_detail_layer(10, 20, 2, 2, 1, dens));
  EXPECT_EQ(f.terrain->detail_density(1, 10, 20), 1);
  EXPECT_EQ(f.terrain->detail_density(1, 11, 21), 7);
  EXPECT_EQ(f.terrain->detail_density(0, 11, 21), 0);
  EXPECT_EQ(f.terrain->detail_layer(10, 20, 2, 2, 1), (std::vector<int>{1, 0, 3, 7}));
  // Reads outside the grid or past the last layer give 0.
  EXPECT_EQ(f.terrain->detail_density(1, 64, 0), 0);
  EXPECT_EQ(f.terrain->detail_density(5, 0, 0), 0);
  f.terrain->set_detail_layer_count(3);
  // Adding a layer keeps the densities of the existing ones, while changing the resolution below
  // clears them.
  EXPECT_EQ(f.terrain->detail_density(1, 11, 21), 7);
  f.terrain->set_detail_resolution(32);
  EXPECT_EQ(f.terrain->detail_density(1, 11, 21), 0);
  LogCapture log;
  // Columns 31 and 32 are asked for on a grid that now ends at 31; the next call names layer 3
  // where the last is 2.
  EXPECT_FALSE(f.terrain->set_detail_layer(31, 0, 2, 2, 1, dens));
  EXPECT_FALSE(f.terrain->set_detail_layer(0, 0, 2, 2, 3, dens));
  EXPECT_EQ(log.count(LogLevel::Warning), 2u);
}

TEST(Terrain, ActiveTerrainIsTheEnabledOneOfTheRunningWorld) {
  Field f;
  EXPECT_EQ(Terrain::active(), f.terrain);
  // The point lies below the base at y = 5 and is still found, so only x and z decide; x = 100 is
  // past the edge at 32.
  EXPECT_EQ(Terrain::at({0, 0, 0}), f.terrain);
  EXPECT_EQ(Terrain::at({100, 0, 0}), nullptr);
  f.terrain->set_enabled(false);
  EXPECT_EQ(Terrain::active(), nullptr);
  // Only the Terrain was disabled, yet its collider leaves the physics world with it and returns
  // when it is enabled again.
  EXPECT_FALSE(f.collider->registered());
  EXPECT_FALSE(f.physics.raycast({0, 100, 0}, Vec3::down()));
  f.terrain->set_enabled(true);
  EXPECT_TRUE(f.collider->registered());
  EXPECT_TRUE(f.physics.raycast({0, 100, 0}, Vec3::down()));
}

}  // namespace
