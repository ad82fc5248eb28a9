// The first map's content, loaded the way the game loads it: terrain, lake, trees, light and camera,
// and the generator that made its files.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

#include "engine/app/engine_types.hpp"
#include "engine/app/session.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/scenes.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "engine/render/water_plane.hpp"
#include "engine/terrain/heightmap.hpp"
#include "engine/terrain/terrain.hpp"
#include "game/game_types.hpp"
#include "tools/map_generator.hpp"

namespace {

using namespace engine;

constexpr Vec3 kFallback{902.57f, 105.88f, 1245.92f};
constexpr float kWater = 55.0f;

class MapContent : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    register_engine_types();
    register_game_types();  // the lake's water effects are the game's
    ASSERT_TRUE(load_layer_table());
    world_ = std::make_unique<World>();
    ASSERT_TRUE(scenes(*world_).load("MapTest"));
    world_->step_frame(1.0 / 60.0);  // the switch happens at the end of the frame
    world_->step_frame(0.02);        // and a physics step registers the colliders
    ASSERT_EQ(scenes(*world_).active_scene_name(), "MapTest");
  }
  static void TearDownTestSuite() { world_.reset(); }

  static Terrain& terrain() { return *world_->find_first<Terrain>(); }
  static PhysicsWorld& physics() { return PhysicsWorld::of(*world_); }
  static Node& lake() { return *world_->find_node("Lake"); }
  static float ground(Vec3 p) { return terrain().world_height(p); }

  static std::unique_ptr<World> world_;
};
std::unique_ptr<World> MapContent::world_;

TEST_F(MapContent, TerrainIsTheGeneratedMapWithDryGroundAtTheFallback) {
  Terrain& t = terrain();
  EXPECT_EQ(t.node().layer(), 8);
  EXPECT_TRUE(near(t.position(), Vec3::zero()));
  EXPECT_TRUE(near(t.size(), Vec3{2048, 300, 2048}));
  EXPECT_EQ(t.resolution(), 513);
  ASSERT_EQ(t.detail_layer_count(), 4);
  for (int layer = 0; layer < 4; ++layer) {
    const std::vector<int> cells = t.detail_layer(0, 0, t.detail_resolution(), t.detail_resolution(), layer);
    EXPECT_GT(std::count_if(cells.begin(), cells.end(), [](int d) { return d > 0; }), 100) << "layer " << layer;
  }
  // Hills and valleys, not a plain.
  const std::vector<float> h = t.heights(0, 0, 513, 513);
  const auto [lo, hi] = std::minmax_element(h.begin(), h.end());
  EXPECT_GT((*hi - *lo) * t.size().y, 150.0f);

  EXPECT_NEAR(ground(kFallback), 105.0f, 1.0f);
  RayHit hit;
  ASSERT_TRUE(physics().raycast(kFallback + Vec3{0, 50, 0}, Vec3::down(), hit, kInfinity, QueryFilter(layer_bit(8))));
  EXPECT_NEAR(hit.point.y, ground(kFallback), 0.05f);
  EXPECT_GT(hit.point.y, kWater + 20.0f);
}

TEST_F(MapContent, LakeIsBelowTheWaterNearTheFallbackAndItsTriggerCoversIt) {
  Terrain& t = terrain();
  const Vec3 centre = lake().transform().position();
  EXPECT_FLOAT_EQ(centre.y, kWater);
  auto* box = lake().get_component<BoxCollider>();
  ASSERT_TRUE(box && box->is_trigger() && box->registered());
  EXPECT_EQ(lake().layer(), 4);
  ASSERT_TRUE(lake().get_component<WaterPlane>());
  const Bounds water = box->bounds();
  EXPECT_NEAR(water.max().y, kWater, 1e-3f);

  // Every sample under the water lies inside the trigger; the deepest is well below the surface.
  float deepest = kInfinity, nearest_water = kInfinity;
  int wet = 0;
  for (int z = 0; z < t.resolution(); ++z) {
    for (int x = 0; x < t.resolution(); ++x) {
      const float y = t.height(x, z) * t.size().y;
      if (y >= kWater) continue;
      ++wet;
      const Vec3 p{static_cast<float>(x) * t.spacing_x(), y, static_cast<float>(z) * t.spacing_z()};
      EXPECT_TRUE(water.contains(p)) << p;
      deepest = std::min(deepest, y);
      nearest_water = std::min(nearest_water, distance(Vec2{p.x, p.z}, Vec2{kFallback.x, kFallback.z}));
    }
  }
  EXPECT_GT(wet, 500);
  EXPECT_LT(deepest, kWater - 8.0f);
  EXPECT_GT(nearest_water, 100.0f);
  EXPECT_LT(nearest_water, 300.0f);

  // Walkable from the fallback to the lake centre: no stretch steeper than 30 degrees.
  const Vec3 from{kFallback.x, 0, kFallback.z}, to{centre.x, 0, centre.z};
  const int steps = static_cast<int>(distance(from, to) / 4.0f);
  float steepest = 0.0f;
  for (int i = 0; i < steps; ++i) {
    const Vec3 a = lerp(from, to, static_cast<float>(i) / steps), b = lerp(from, to, static_cast<float>(i + 1) / steps);
    steepest = std::max(steepest, std::atan(std::fabs(ground(b) - ground(a)) / distance(a, b)) * kRad2Deg);
  }
  EXPECT_LT(steepest, 30.0f);

  // The water search: the surface trigger first, the lake bed when triggers are ignored.
  RayHit hit;
  const Vec3 above = centre + Vec3{0, 100, 0};
  ASSERT_TRUE(physics().raycast(above, Vec3::down(), hit, kInfinity, QueryFilter(kAllLayers, TriggerHits::Collide)));
  EXPECT_EQ(hit.collider, box);
  EXPECT_EQ(hit.layer(), 4);
  EXPECT_NEAR(hit.point.y, kWater, 1e-3f);
  ASSERT_TRUE(physics().raycast(above, Vec3::down(), hit, kInfinity, QueryFilter(kAllLayers, TriggerHits::Ignore)));
  EXPECT_EQ(hit.layer(), 8);
  EXPECT_LT(hit.point.y, kWater - 5.0f);
  EXPECT_NEAR(hit.point.y, ground(centre), 0.05f);
}

TEST_F(MapContent, TreesStandOnDryGentleGroundAwayFromTheFallback) {
  Node* trees = world_->find_node("Trees");
  ASSERT_TRUE(trees);
  ASSERT_GT(trees->child_count(), 200);
  Terrain& t = terrain();
  for (int i = 0; i < trees->child_count(); ++i) {
    Node& tree = *trees->child(i);
    const Vec3 p = tree.transform().position();
    SCOPED_TRACE(tree.name());
    EXPECT_EQ(tree.layer(), 9);
    auto* trunk = tree.get_component<CapsuleCollider>();
    ASSERT_TRUE(trunk && !trunk->is_trigger() && trunk->registered());
    EXPECT_NEAR(p.y, ground(p), 0.01f);
    EXPECT_GT(p.y, kWater + 2.0f);
    const Vec2 uv = t.normalised(p);
    EXPECT_LT(t.steepness(uv.x, uv.y), 30.0f);
    EXPECT_GT(distance(Vec2{p.x, p.z}, Vec2{kFallback.x, kFallback.z}), 30.0f);
    // The trunk's foot is at the ground, not buried or floating.
    EXPECT_NEAR(trunk->bounds().min().y, p.y, 0.01f);
  }
}

TEST_F(MapContent, EverythingLiesOnTheMapAndTheCameraLooksAtTheFallback) {
  std::vector<Node*> all;
  for (Node* root : world_->roots()) {
    all.push_back(root);
    for (std::size_t i = all.size() - 1; i < all.size(); ++i) {
      for (int c = 0; c < all[i]->child_count(); ++c) all.push_back(all[i]->child(c));
    }
  }
  ASSERT_GT(all.size(), 200u);
  for (Node* n : all) {
    const Vec3 p = n->transform().position();
    EXPECT_TRUE(p.x >= 0 && p.x <= 2048 && p.z >= 0 && p.z <= 2048) << n->name() << " " << p;
  }
  Node* spawners = world_->find_node("SpawnPoints");
  ASSERT_TRUE(spawners);
  EXPECT_GE(spawners->child_count(), 8);
  for (int i = 0; i < spawners->child_count(); ++i) {
    const Vec3 p = spawners->child(i)->transform().position();
    EXPECT_NEAR(p.y, ground(p), 0.01f);
    EXPECT_GT(p.y, kWater + 5.0f);
  }

  Camera* camera = Camera::main();
  ASSERT_TRUE(camera);
  const Vec3 eye = camera->transform().position();
  EXPECT_GT(eye.y, ground(eye) + 5.0f);
  EXPECT_LT(angle(camera->transform().forward(), kFallback - eye), 1.0f);
  auto* sun = world_->find_first<Light>();
  ASSERT_TRUE(sun);
  EXPECT_EQ(sun->kind, LightType::Directional);
  EXPECT_LT(sun->forward().y, -0.5f);  // shining down
}

std::vector<std::uint8_t> file_bytes(const std::string& asset) {
  std::ifstream in(assets().root() / "assets" / asset, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(MapGenerator, RegeneratesTheCommittedFilesExactly) {
  // The files were written by one build; any compiler and build type must give the same bytes.
  const map_tool::MapSettings settings;
  const map_tool::GeneratedMap map = map_tool::generate_map(settings);
  std::string error;
  auto heights = read_heightmap(assets().root() / "assets/Terrain/Map1.r16", error);
  ASSERT_TRUE(heights) << error;
  EXPECT_EQ(heights->resolution, map.resolution);
  EXPECT_TRUE(heights->samples == map.heights);
  for (int k = 0; k < map_tool::kGrassLayers; ++k) {
    EXPECT_TRUE(file_bytes("Terrain/Map1_Grass" + std::to_string(k) + ".r8") == map.grass[static_cast<std::size_t>(k)])
        << k;
  }
  const std::vector<std::uint8_t> trees = file_bytes("Terrain/Map1Trees.json");
  const std::vector<std::uint8_t> spawners = file_bytes("Terrain/Map1SpawnPoints.json");
  EXPECT_EQ(std::string(trees.begin(), trees.end()), map_tool::trees_template(map));
  EXPECT_EQ(std::string(spawners.begin(), spawners.end()), map_tool::spawn_points_template(map));
}

TEST(MapGenerator, OtherSeedsChangeTheHillsButKeepTheFallbackAndTheLake) {
  const map_tool::MapSettings base;
  const map_tool::GeneratedMap first = map_tool::generate_map(base);
  for (std::uint64_t seed : {1ull, 987654321ull}) {
    map_tool::MapSettings s;
    s.seed = seed;
    const map_tool::GeneratedMap m = map_tool::generate_map(s);
    SCOPED_TRACE(seed);
    EXPECT_FALSE(m.heights == first.heights);
    // The fallback sample (226, 311) and the lake centre (275, 275).
    EXPECT_NEAR(map_tool::sample_height_mm(m, s, 226, 311), 105000, 1500);
    EXPECT_LT(map_tool::sample_height_mm(m, s, 275, 275), 45000);
    EXPECT_GT(m.trees.size(), 200u);
    EXPECT_GE(m.spawners.size(), 8u);
  }
}

// The coast of the second map, from the generator: a wide bay 25 to 60 deep, a gentle shore toward
// the fallback where walkers reach the water, cliffs elsewhere, and its deep-sea points.
TEST(MapGenerator, CoastHasADeepBayAGentleShoreAndCliffs) {
  const map_tool::MapSettings s = map_tool::coast_settings();
  const map_tool::GeneratedMap m = map_tool::generate_map(s);
  const int r = m.resolution;
  const float spacing = static_cast<float>(s.size_mm) / 1000.0f / static_cast<float>(r - 1);
  auto h = [&](int x, int z) { return static_cast<float>(map_tool::sample_height_mm(m, s, x, z)) / 1000.0f; };
  const float water = static_cast<float>(s.water_mm) / 1000.0f;
  float deepest = water;
  int wet = 0, deep = 0;
  for (int z = 0; z < r; ++z)
    for (int x = 0; x < r; ++x) {
      if (h(x, z) >= water) continue;
      ++wet;
      deep += water - h(x, z) >= 25.0f;
      deepest = std::min(deepest, h(x, z));
    }
  EXPECT_GT(deep, 20000) << "a wide bay";
  EXPECT_GT(deep, wet * 3 / 4) << "mostly deeper than 25";
  EXPECT_NEAR(water - deepest, 60.0f, 1.5f);
  EXPECT_GT(deepest, 0.5f) << "the floor is not cut off at the terrain's base";

  // From the fallback toward the bay's centre: dry at the start, the water within 250 units and 25 deep
  // within 400, never steep.
  const int fx = static_cast<int>(s.fallback_x_mm / 4000), fz = static_cast<int>(s.fallback_z_mm / 4000);
  EXPECT_GT(h(fx, fz), water + 10.0f);
  int x = fx, shore = -1;
  float steepest = 0.0f;
  while (x + 1 < r && water - h(x, fz) < 25.0f) {
    steepest = std::max(steepest, std::atan(std::fabs(h(x + 1, fz) - h(x, fz)) / spacing) * kRad2Deg);
    if (shore < 0 && h(x, fz) < water) shore = x;
    ++x;
  }
  EXPECT_GT(shore, fx);
  EXPECT_LT(static_cast<float>(shore - fx) * spacing, 250.0f);
  EXPECT_LT(static_cast<float>(x - fx) * spacing, 400.0f);
  EXPECT_LT(steepest, 30.0f);

  // Away from the gentle side the waterline lies under cliffs: along the bay's north and south ends the
  // land climbs steeper than 45 degrees within 40 units of the water.
  for (const int dz : {-1, 1}) {
    SCOPED_TRACE(dz);
    const int bx = static_cast<int>(s.bay_x_mm / 4000) - 20;
    int z = static_cast<int>(s.bay_z_mm / 4000);
    while (z > 0 && z + 1 < r && h(bx, z) < water) z += dz;
    float climb = 0.0f;
    for (int k = 0; k < 10 && z + dz > 0 && z + dz < r; ++k, z += dz)
      climb = std::max(climb, std::atan(std::fabs(h(bx, z + dz) - h(bx, z)) / spacing) * kRad2Deg);
    EXPECT_GT(climb, 45.0f);
  }

  // Deep-sea points: 10 below the surface over water at least 30 deep.
  ASSERT_GE(m.sea_points.size(), 8u);
  for (const map_tool::MapPoint& p : m.sea_points) {
    EXPECT_EQ(p.y_mm, s.water_mm - 10000);
    EXPECT_GE(water - h(p.sample_x, p.sample_z), 30.0f);
  }

  // The committed files are this map.
  std::string error;
  auto heights = read_heightmap(assets().root() / "assets/Terrain/Map2.r16", error);
  ASSERT_TRUE(heights) << error;
  EXPECT_TRUE(heights->samples == m.heights);
  const std::vector<std::uint8_t> points = file_bytes("Terrain/Map2SeaPoints.json");
  EXPECT_EQ(std::string(points.begin(), points.end()), map_tool::sea_points_template(m));
  const std::vector<std::uint8_t> spawners = file_bytes("Terrain/Map2SpawnPoints.json");
  EXPECT_EQ(std::string(spawners.begin(), spawners.end()), map_tool::spawn_points_template(m));
}

}  // namespace
