// The water search on the first map: the water map's answer against casting every spot of the rings.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/app/engine_types.hpp"
#include "engine/app/session.hpp"
#include "engine/data/scenes.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/camera.hpp"
#include "engine/terrain/terrain.hpp"
#include "game/creatures/core/manager.hpp"
#include "game/creatures/core/water_search.hpp"
#include "game/game_types.hpp"

namespace {

using engine::Vec3;
using water_search::Query;
using water_search::WaterMap;

constexpr float kWater = 55.0f;

class WaterSearchOnTheFirstMap : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::register_engine_types();
    register_game_types();  // the map's scene objects are game components
    ASSERT_TRUE(engine::load_layer_table());
    world_ = std::make_unique<engine::World>();
    ASSERT_TRUE(engine::scenes(*world_).load("MapTest"));
    world_->step_frame(1.0 / 60.0);  // the switch happens at the end of the frame
    world_->step_frame(0.02);        // and a physics step registers the colliders
    engine::Node* camera = world_->find_node("Main Camera");
    ASSERT_TRUE(camera);
    settings_ = camera->add_component<Manager>();
    terrain_ = world_->find_first<engine::Terrain>();
    lake_ = world_->find_node("Lake");
    ASSERT_TRUE(terrain_ && lake_);
  }
  void TearDown() override { world_.reset(); }

  engine::PhysicsWorld& physics() { return engine::PhysicsWorld::of(*world_); }
  float ground(float x, float z) const { return terrain_->world_height({x, 0.0f, z}); }
  Vec3 on_ground(float x, float z) const { return {x, ground(x, z), z}; }

  // Along the line from the map's start point to the lake's centre, the first point whose ground is
  // under the surface.
  Vec3 shore() const {
    const Vec3 from{902.57f, 0.0f, 1245.92f}, to = lake_->transform().position();
    for (float t = 0.0f; t <= 1.0f; t += 0.0005f) {
      const Vec3 p = from + (to - from) * t;
      if (ground(p.x, p.z) < kWater) return on_ground(p.x, p.z);
    }
    return to;
  }

  // Both searches from one place: the same answer to the last bit. Returns whether they found water.
  bool same(Vec3 at, float withers) {
    const Query q{at, withers, nullptr, settings_->waterLayer};
    Vec3 byRays, byMap;
    const bool rays = water_search::FindByRays(physics(), q, byRays);
    WaterMap& map = WaterMap::of(*world_, *settings_);
    const bool mapped = map.find(physics(), q, byMap);
    EXPECT_EQ(mapped, rays);
    if (rays && mapped) {
      EXPECT_EQ(byMap, byRays);
      EXPECT_NEAR(byMap.y, surface_, 0.05f);
    }
    return rays;
  }

  std::unique_ptr<engine::World> world_;
  Manager* settings_ = nullptr;
  engine::Terrain* terrain_ = nullptr;
  engine::Node* lake_ = nullptr;
  float surface_ = kWater;
};

TEST_F(WaterSearchOnTheFirstMap, AgreesWithEveryRayFromLandShoreWaterAndTheMapEdge) {
  const Vec3 lake = lake_->transform().position();
  const Vec3 shoreline = shore();
  const Vec3 inward = engine::normalize(Vec3{lake.x - shoreline.x, 0.0f, lake.z - shoreline.z});
  const Vec3 nearLake = on_ground(shoreline.x - inward.x * 15.0f, shoreline.z - inward.z * 15.0f);
  const Vec3 awayLake = on_ground(shoreline.x - inward.x * 120.0f, shoreline.z - inward.z * 120.0f);
  struct Case {
    const char* name;
    Vec3 at;
    bool found;  // by every ray, at withers 2
  };
  const Case cases[] = {
      {"the map's start point, on a hill above the lake", on_ground(902.57f, 1245.92f), true},
      {"land 120 back from the shore", awayLake, true},
      {"land 15 back from the shore", nearLake, true},
      {"on the shore", shoreline, true},
      {"standing on the lake's floor, withers under the surface", {lake.x, ground(lake.x, lake.z), lake.z}, false},
      {"swimming at the surface in the middle", {lake.x, kWater - 1.0f, lake.z}, true},
      {"beyond the far side of the lake", on_ground(lake.x + 150.0f, lake.z + 40.0f), true},
      {"at the map's corner, no water within 200", on_ground(1.0f, 1.0f), false},
      {"at the map's edge across from the lake", on_ground(2047.0f, lake.z), false},
      {"off the map", {-30.0f, 80.0f, lake.z}, false},
      {"no water within 200", on_ground(500.0f, 700.0f), false},
      {"210 beyond the lake's box", on_ground(1202.0f + 210.0f, lake.z), false},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Withers change what is seen and where the spots fall; the answers for 2 are the table's.
    EXPECT_EQ(same(tc.at, 2.0f), tc.found);
    for (float withers : {0.0f, 0.7f, 3.5f, 8.0f}) {
      SCOPED_TRACE(withers);
      same(tc.at, withers);
    }
  }
}

TEST_F(WaterSearchOnTheFirstMap, AgreesWhereOtherCollidersMakeGroundOrBlockTheView) {
  const Vec3 lake = lake_->transform().position();
  const auto box = [&](const char* name, Vec3 centre, Vec3 size, bool withBody) {
    engine::Node* n = world_->create_node(name);
    n->set_active(false);
    n->transform().set_position(centre);
    n->add_component<engine::BoxCollider>()->set_size(size);
    if (withBody) n->add_component<engine::Body>()->set_use_gravity(false);
    n->set_active(true);
    return n;
  };
  // A raft just under the surface in deep water: ground the terrain does not give there.
  const Vec3 swimmer{lake.x, kWater - 1.0f, lake.z};
  box("Raft", {lake.x + 12.0f, kWater - 0.6f, lake.z}, {6.0f, 0.4f, 6.0f}, false);
  // A drifting log (a body) on the other side.
  box("Log", {lake.x - 9.0f, kWater - 0.5f, lake.z + 3.0f}, {4.0f, 0.5f, 1.0f}, true);
  world_->step_frame(0.02);
  EXPECT_TRUE(same(swimmer, 2.0f));
  EXPECT_TRUE(same(swimmer, 1.5f));

  // A wall between the start point and the lake hides the nearest shore.
  const Vec3 start = on_ground(902.57f, 1245.92f);
  Vec3 before;
  ASSERT_TRUE(water_search::FindByRays(physics(), {start, 2.0f, nullptr, settings_->waterLayer}, before));
  const Vec3 toward = engine::normalize(Vec3{before.x - start.x, 0.0f, before.z - start.z});
  engine::Node* wall = box("Wall", start + toward * 20.0f + Vec3{0, 5, 0}, {8.0f, 40.0f, 2.0f}, false);
  wall->transform().set_rotation(engine::Quat::look_rotation(toward, Vec3::up()));
  world_->step_frame(0.02);
  EXPECT_TRUE(same(start, 2.0f));
  Vec3 after;
  ASSERT_TRUE(water_search::FindByRays(physics(), {start, 2.0f, nullptr, settings_->waterLayer}, after));
  EXPECT_NE(after, before);
}

TEST_F(WaterSearchOnTheFirstMap, FollowsTheLakeWhenItMovesAndForgetsItWhenItGoes) {
  const Vec3 start = on_ground(902.57f, 1245.92f);
  ASSERT_TRUE(same(start, 2.0f));
  // Moved 400 along x: out of reach of the start point.
  lake_->transform().set_position(lake_->transform().position() + Vec3{400.0f, 0.0f, 0.0f});
  world_->step_frame(0.02);
  EXPECT_FALSE(same(start, 2.0f));
  // Back, and three lower: the shallow rim is another one.
  lake_->transform().set_position(lake_->transform().position() + Vec3{-400.0f, -3.0f, 0.0f});
  world_->step_frame(0.02);
  const Vec3 moved = lake_->transform().position();
  surface_ = moved.y;
  EXPECT_TRUE(same(start, 2.0f));
  EXPECT_TRUE(same({moved.x, moved.y - 1.0f, moved.z}, 2.0f));
  world_->destroy(lake_);
  world_->step_frame(0.02);
  EXPECT_FALSE(WaterMap::of(*world_, *settings_).has_water());
  EXPECT_FALSE(same({moved.x, moved.y - 1.0f, moved.z}, 2.0f));
}

}  // namespace
