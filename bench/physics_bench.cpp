// Physics and terrain throughput: steps per second with many capsule bodies on a 513 x 513 height
// field, and height samples and downward rays per second.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/random.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/scene/world.hpp"
#include "engine/terrain/terrain.hpp"

namespace {

using namespace engine;

// Pushes every body about each physics step, as animals do, so none of them sleeps.
class Herd : public Component {
  ZEVO_COMPONENT(Herd, Component)
  std::vector<Body*> bodies;
  // Each body's push has a constant strength of 20 in the horizontal plane and turns by 0.3
  // radians per simulated second. Adding the index i to the angle sets neighbours one radian
  // apart, so the herd doesn't move as one block.
  void on_fixed_step() override {
    const auto t = static_cast<float>(world().time().fixed_time);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      const float a = t * 0.3f + static_cast<float>(i);
      bodies[i]->add_force({std::cos(a) * 20.0f, 0.0f, std::sin(a) * 20.0f}, PushMode::Acceleration);
    }
  }
};

// The world owns the terrain node; the raw pointer is only a shortcut for the benchmarks and is
// valid as long as the Scene.
struct Scene {
  World world;
  Terrain* terrain = nullptr;
  explicit Scene(int bodies) {
    Node* ground = world.create_node("terrain");
    ground->set_layer(kLayerWalk);
    // Shifting by half the size centres the terrain on the origin, so x and z run from -500 to 500
    // and the query points within 499 stay on it.
    ground->transform().set_position({-500, 0, -500});
    terrain = ground->add_component<Terrain>();
    terrain->set_size({1000, 100, 1000});
    terrain->set_resolution(513);
    std::vector<float> h;
    h.reserve(513 * 513);
    for (int z = 0; z < 513; ++z) {
      for (int x = 0; x < 513; ++x) {
        // Values stay between 0.3 and 0.7. They are stored row by row with x running fastest.
        h.push_back(0.5f + 0.2f * std::sin(static_cast<float>(x) * 0.05f) * std::cos(static_cast<float>(z) * 0.04f));
      }
    }
    terrain->set_heights(0, 0, 513, 513, h);
    ground->add_component<TerrainCollider>();
    auto* herd = world.create_node("herd")->add_component<Herd>();
    // The smallest square grid that holds all bodies: 100 give a side of 10, 300 give 18. With no
    // bodies the side is 0, but the loop that divides by it never runs.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(bodies))));
    for (int i = 0; i < bodies; ++i) {
      Node* n = world.create_node("animal");
      const Vec3 p{static_cast<float>(i % side) * 6.0f - 100.0f, 0.0f, static_cast<float>(i / side) * 6.0f - 100.0f};
      // Needs the heights set above. Body 11 of 100 stands at x -94, z -94, two units over the
      // ground there.
      n->transform().set_position({p.x, terrain->world_height(p) + 2.0f, p.z});
      auto* capsule = n->add_component<CapsuleCollider>();
      capsule->set_radius(0.6f);
      capsule->set_height(2.5f);
      Body* b = n->add_component<Body>();
      b->set_linear_damping(4.0f);
      b->set_constraints(kFreezeRotation);
      herd->bodies.push_back(b);
    }
    for (int i = 0; i < 50; ++i) world.step_frame(world.time().fixed_delta);  // settle onto the ground
  }
};

void physics_steps(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  // Building and settling the scene happen before this loop, so they are not timed.
  for (auto _ : state) scene.world.step_frame(scene.world.time().fixed_delta);
  state.SetItemsProcessed(state.iterations());
  state.counters["bodies"] = static_cast<double>(state.range(0));
}
BENCHMARK(physics_steps)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

void terrain_height_samples(benchmark::State& state) {
  Scene scene(0);
  Random rng(3);
  std::vector<Vec3> points;
  // Points are drawn in advance so the generator's cost stays out of the timing, and the fixed
  // seed repeats them in every run.
  for (int i = 0; i < 4096; ++i) points.push_back({rng.range(-499.0f, 499.0f), 0.0f, rng.range(-499.0f, 499.0f)});
  std::size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index because 4096 is a power of two: 4096 becomes 0 again.
    benchmark::DoNotOptimize(scene.terrain->sample_height(points[i++ & 4095]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(terrain_height_samples);

void downward_rays(benchmark::State& state) {
  Scene scene(100);
  PhysicsWorld& physics = PhysicsWorld::of(scene.world);
  Random rng(5);
  std::vector<Vec3> points;
  for (int i = 0; i < 4096; ++i) points.push_back({rng.range(-499.0f, 499.0f), 200.0f, rng.range(-499.0f, 499.0f)});
  // Limits the rays to the layer given to the terrain node.
  const QueryFilter walk(layer_bit(kLayerWalk));
  std::size_t i = 0;
  RayHit hit;
  for (auto _ : state) {
    benchmark::DoNotOptimize(physics.raycast(points[i++ & 4095], Vec3::down(), hit, kInfinity, walk));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(downward_rays);

}  // namespace
