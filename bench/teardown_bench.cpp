// Cancelling, stopping and tearing down N things: calls by name, routines, bodies with their colliders,
// renderers. Each runs with N and 4N; linear work takes about four times as long at 4N.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/physics/physics_world.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderer.hpp"
#include "engine/scene/world.hpp"

namespace {

using namespace engine;

class Ticker : public Component {
  ZEVO_COMPONENT(Ticker, Component)
  static void describe(TypeBuilder<Ticker>& t) { t.method("Tick", &Ticker::Tick); }
  void Tick() {}
};

Routine idle() {
  for (;;) co_await next_frame();
}

std::vector<Ticker*> tickers(World& world, int n) {
  std::vector<Ticker*> out;
  for (int i = 0; i < n; ++i) out.push_back(world.create_node("t")->add_component<Ticker>());
  return out;
}

// Every component cancels its own calls, as components do when they go.
void cancel_calls(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<World>();
    std::vector<Ticker*> t = tickers(*world, n);
    for (Ticker* c : t) {
      c->call_every("Tick", 1.0, 1.0);
      c->call_later("Tick", 2.0);
    }
    state.ResumeTiming();
    for (Ticker* c : t) c->cancel_calls();
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(cancel_calls)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void stop_routines(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<World>();
    std::vector<Ticker*> t = tickers(*world, n);
    for (Ticker* c : t) {
      c->start_routine(idle());
      c->start_routine(idle());
    }
    state.ResumeTiming();
    for (Ticker* c : t) c->stop_all_routines();
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(stop_routines)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// Destroying bodies, each with two colliders, one of them ignoring the ground.
void destroy_bodies(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<World>();
    PhysicsWorld& physics = PhysicsWorld::of(*world);
    auto* ground = world->create_node("ground")->add_component<BoxCollider>();
    // Under one node: unlinking many roots one by one is the hierarchy's cost, not the physics'.
    Node* herd = world->create_node("herd");
    for (int i = 0; i < n; ++i) {
      Node* root = world->create_node("body", herd);
      root->transform().set_position({static_cast<float>(i % 100) * 3.0f, 5.0f, static_cast<float>(i / 100) * 3.0f});
      auto* box = root->add_component<BoxCollider>();
      world->create_node("part", root)->add_component<SphereCollider>();
      root->add_component<Body>();
      physics.ignore_collision(*box, *ground);
    }
    state.ResumeTiming();
    world->destroy(herd);
    world->flush_destroys();
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(destroy_bodies)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void disable_renderers(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<World>();
    RenderSystem::of(*world);
    std::vector<MeshDrawer*> renderers;
    for (int i = 0; i < n; ++i) renderers.push_back(world->create_node("r")->add_component<MeshDrawer>());
    state.ResumeTiming();
    // From the front, the worst case for a list that closes up on every removal.
    for (MeshDrawer* r : renderers) r->set_enabled(false);
    world->step_frame(0.0);
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(disable_renderers)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
