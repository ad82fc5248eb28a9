// The game's hot operations on the scenario map with 50, 200 and 500 animals: the AI's target
// searches, the animator update, the after-animation step (bends, ground sensing and foot placement)
// and foot placement alone, per animal; and the queries they stand on: terrain height samples,
// downward rays on the walkable layer and sphere overlaps that leave the terrain out.
//
// Each iteration calls the operation once for every animal of the scene; ns_per_call is the time of
// one call. Whatever the operation changes (goals, poses) is put back between iterations, outside
// the measured time.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_world.hpp"
#include "engine/animation/animator.hpp"
#include "engine/core/random.hpp"
#include "engine/physics/layers.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/terrain/terrain.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/manager.hpp"
#include "game/creatures/core/water_search.hpp"
#include "game/creatures/large_bipeds/species_frame.hpp"

namespace {

using zevo_bench::Clock;
using zevo_bench::ScenarioWorld;

constexpr int kCounts[] = {50, 200, 500};
constexpr int kSettleSteps = 60;

// One scenario at a time: the benchmarks run grouped by animal count, so each is built once.
ScenarioWorld& scenario(int animals) { return zevo_bench::shared_scenario(animals, kSettleSteps); }

// The goal fields the searches write, kept to put back.
struct Goal {
  BehaviorName behavior;
  engine::Handle<engine::Node> objTGT;
  engine::Vec3 posTGT, lookTGT, FoodGrassV;
  float behaviorCount = 0.0f, angleAdd = 0.0f;
  int loop = 0;
  void save(const Creature& c) {
    behavior = c.behavior;
    objTGT = c.objTGT;
    posTGT = c.posTGT;
    lookTGT = c.lookTGT;
    FoodGrassV = c.FoodGrassV;
    behaviorCount = c.behaviorCount;
    angleAdd = c.angleAdd;
    loop = c.loop;
  }
  void restore(Creature& c) const {
    c.behavior = behavior;
    c.objTGT = objTGT;
    c.posTGT = posTGT;
    c.lookTGT = lookTGT;
    c.FoodGrassV = FoodGrassV;
    c.behaviorCount = behaviorCount;
    c.angleAdd = angleAdd;
    c.loop = loop;
  }
};

void finish(benchmark::State& state, int animals, double seconds) {
  const double calls = static_cast<double>(state.iterations()) * animals;
  state.SetItemsProcessed(static_cast<std::int64_t>(calls));
  state.counters["animals"] = animals;
  state.counters["ns_per_call"] = calls > 0 ? seconds * 1e9 / calls : 0.0;
}

using Search = bool (*)(Creature&);

// A search of every animal, from the goals they hold now; the interrupts run as on the vitals tick.
void search(benchmark::State& state, int animals, Search fn, bool withTargets) {
  ScenarioWorld& w = scenario(animals);
  const auto& all = w.animals();
  if (withTargets) {
    // Each animal marks the next one as its enemy: the custom-target walk has an entry to act on.
    for (std::size_t i = 0; i < all.size(); ++i) {
      Creature::_TargetEditor e;
      e._TargetObject = &all[(i + 1) % all.size()]->node();
      e._TargetType = Creature::TargetType::Enemy;
      all[i]->TargetEditor = {e};
    }
  }
  std::vector<Goal> goals(all.size());
  double total = 0.0;
  std::size_t found = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < all.size(); ++i) {
      goals[i].save(*all[i]);
      all[i]->loop = 0;
    }
    const auto t0 = Clock::now();
    for (SpeciesFrame* a : all) found += fn(*a) ? 1 : 0;
    const double dt = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(dt);
    total += dt;
    for (std::size_t i = 0; i < all.size(); ++i) goals[i].restore(*all[i]);
  }
  if (withTargets) {
    for (SpeciesFrame* a : all) a->TargetEditor.clear();
  }
  finish(state, animals, total);
  state.counters["found_share"] =
      state.iterations() ? static_cast<double>(found) / (static_cast<double>(state.iterations()) * animals) : 0.0;
}

void animator_update(benchmark::State& state, int animals) {
  ScenarioWorld& w = scenario(animals);
  std::vector<engine::Animator*> anims;
  for (SpeciesFrame* a : w.animals()) {
    if (engine::Animator* m = a->anm.get()) anims.push_back(m);
  }
  const auto dt = static_cast<float>(w.fixed_delta());
  double total = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (engine::Animator* m : anims) m->update(dt);
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(s);
    total += s;
  }
  finish(state, static_cast<int>(anims.size()), total);
}

// Every skeleton back to its rest pose, as the animation pass leaves it.
void repose(const std::vector<SpeciesFrame*>& all) {
  for (SpeciesFrame* a : all) {
    if (engine::Animator* m = a->anm.get()) m->skeleton().restore_rest_pose();
  }
}

void after_animation(benchmark::State& state, int animals) {
  ScenarioWorld& w = scenario(animals);
  const auto& all = w.animals();
  double total = 0.0;
  for (auto _ : state) {
    repose(all);
    const auto t0 = Clock::now();
    for (SpeciesFrame* a : all) a->on_after_animation();
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(s);
    total += s;
  }
  finish(state, animals, total);
}

struct Legs {
  SpeciesFrame* animal;
  std::array<engine::Transform*, 6> bones;
};

void foot_placement(benchmark::State& state, int animals) {
  ScenarioWorld& w = scenario(animals);
  static const char* const kBones[] = {"Right_Hips", "Right_Leg", "Right_Foot0", "Left_Hips", "Left_Leg", "Left_Foot0"};
  std::vector<Legs> legs;
  for (SpeciesFrame* a : w.animals()) {
    Legs l{a, {}};
    bool ok = true;
    for (std::size_t i = 0; i < 6; ++i) {
      engine::FieldSlot slot = a->type().locate(a, kBones[i]);
      auto* h = slot ? static_cast<engine::Handle<engine::Node>*>(slot.address) : nullptr;
      engine::Node* n = h ? h->get() : nullptr;
      l.bones[i] = n ? &n->transform() : nullptr;
      ok = ok && n;
    }
    if (ok) legs.push_back(l);
  }
  if (legs.empty()) {
    state.SkipWithError("no animal with the six leg bones");
    return;
  }
  double total = 0.0;
  for (auto _ : state) {
    repose(w.animals());
    const auto t0 = Clock::now();
    for (const Legs& l : legs) l.animal->LgBiped(l.bones[0], l.bones[1], l.bones[2], l.bones[3], l.bones[4], l.bones[5]);
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(s);
    total += s;
  }
  finish(state, static_cast<int>(legs.size()), total);
}

// Sphere overlaps of 5 units around each animal against everything but the walkable ground.
void overlap_without_terrain(benchmark::State& state, int animals) {
  ScenarioWorld& w = scenario(animals);
  engine::PhysicsWorld& physics = engine::PhysicsWorld::of(w.world());
  const engine::QueryFilter filter(engine::kAllLayers & ~engine::layer_bit(engine::kLayerWalk));
  std::vector<engine::Collider*> out;
  std::size_t hits = 0;
  double total = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (SpeciesFrame* a : w.animals()) hits += static_cast<std::size_t>(physics.overlap_sphere(a->transform().position(), 5.0f, out, filter));
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(s);
    total += s;
  }
  finish(state, animals, total);
  state.counters["hits_per_call"] =
      state.iterations() ? static_cast<double>(hits) / (static_cast<double>(state.iterations()) * animals) : 0.0;
}

// Random points over the whole map.
std::vector<engine::Vec3> map_points(const engine::Terrain& t, float y, int count) {
  engine::Random rng(11);
  std::vector<engine::Vec3> p;
  const engine::Vec3 o = t.position(), s = t.size();
  for (int i = 0; i < count; ++i) p.push_back({o.x + rng.range(1.0f, s.x - 1.0f), y, o.z + rng.range(1.0f, s.z - 1.0f)});
  return p;
}

void terrain_height(benchmark::State& state) {
  ScenarioWorld& w = scenario(kCounts[0]);
  const engine::Terrain* t = w.world().find_first<engine::Terrain>();
  const std::vector<engine::Vec3> points = map_points(*t, 0.0f, 4096);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(t->sample_height(points[i++ & 4095]));
  state.SetItemsProcessed(state.iterations());
}

// From well above the ground straight down, on the walkable layer only, as ground sensing casts.
void downward_ray(benchmark::State& state) {
  ScenarioWorld& w = scenario(kCounts[0]);
  const engine::Terrain* t = w.world().find_first<engine::Terrain>();
  engine::PhysicsWorld& physics = engine::PhysicsWorld::of(w.world());
  const std::vector<engine::Vec3> points = map_points(*t, t->position().y + t->size().y + 10.0f, 4096);
  const engine::QueryFilter walk(engine::layer_bit(engine::kLayerWalk));
  engine::RayHit hit;
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(physics.raycast(points[i++ & 4095], engine::Vec3::down(), hit, engine::kInfinity, walk));
  state.SetItemsProcessed(state.iterations());
}

// The water search casting every spot of its rings, as it did before the water map.
bool FindWaterByRays(Creature& c) {
  const Manager* settings = c.main.get();
  if (!settings || !settings->HaveWater) return false;
  const water_search::Query q{c.transform().position(), c.withersSize, &c.node(), settings->waterLayer};
  engine::Vec3 spot;
  return water_search::FindByRays(engine::PhysicsWorld::of(c.world()), q, spot);
}

template <class Fn>
void add(const std::string& name, int animals, Fn fn) {
  benchmark::RegisterBenchmark((name + "/animals:" + std::to_string(animals)).c_str(),
                               [animals, fn](benchmark::State& s) { fn(s, animals); })
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
}

const bool registered = [] {
  benchmark::RegisterBenchmark("game/terrain_height_sample", terrain_height);
  benchmark::RegisterBenchmark("game/downward_ray_walk_layer", downward_ray);
  const struct {
    const char* name;
    Search fn;
    bool targets;
  } searches[] = {
      {"FindPlayer", [](Creature& c) { return c.FindPlayer(); }, false},
      {"FindWater", [](Creature& c) { return c.FindWater(); }, false},
      {"FindWaterByRays", [](Creature& c) { return FindWaterByRays(c); }, false},
      {"FindFood", [](Creature& c) { return c.FindFood(); }, false},
      {"FindPrey", [](Creature& c) { return c.FindPrey(); }, false},
      {"FindFriend", [](Creature& c) { return c.FindFriend(); }, false},
      {"FindPath", [](Creature& c) { return c.FindPath(false); }, false},
      {"FindCustomTarget", [](Creature& c) { return c.FindCustomTarget(); }, true},
      {"FindEnemy", [](Creature& c) { return c.FindEnemy(); }, false},
  };
  for (int n : kCounts) {
    for (const auto& s : searches) {
      add(std::string("game/search/") + s.name, n,
          [fn = s.fn, t = s.targets](benchmark::State& st, int a) { search(st, a, fn, t); });
    }
    add("game/sphere_overlap_without_terrain", n, overlap_without_terrain);
    add("game/animator_update", n, animator_update);
    add("game/after_animation_step", n, after_animation);
    add("game/foot_placement_LgBiped", n, foot_placement);
  }
  return true;
}();

}  // namespace
