// The render phase headless (visibility only): a camera over a thousand drawers, most of them props
// that never move, a tenth of them moved every frame as walking animals are; and a camera into a
// texture, whose target a headless render clears every frame (the water's mirror camera); and the
// water's caustic frames, made once when the first water starts.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/camera.hpp"
#include "engine/render/caustics.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/world.hpp"

namespace {

using namespace engine;

void render_phase_static_props_and_movers(benchmark::State& state) {
  World world;
  Node* eye = world.create_node("Camera");
  eye->transform().set_position({0.0f, 20.0f, -60.0f});
  eye->transform().set_rotation(Quat::euler(15.0f, 0.0f, 0.0f));
  eye->add_component<Camera>();
  const std::shared_ptr<Mesh> box = Mesh::box({1.0f, 2.0f, 1.0f});
  std::vector<Transform*> movers;
  for (int i = 0; i < 1000; ++i) {
    Node* n = world.create_node("Drawer");
    n->transform().set_position({static_cast<float>(i % 40) * 4.0f - 80.0f, 0.0f, static_cast<float>(i / 40) * 4.0f});
    n->add_component<MeshDrawer>()->set_mesh(box);
    if (i % 10 == 0) movers.push_back(&n->transform());
  }
  RenderSystem& render = RenderSystem::of(world);
  for (auto _ : state) {
    for (Transform* t : movers) t->set_position(t->position() + Vec3{0.01f, 0.0f, 0.0f});
    render.render(world);
  }
}
BENCHMARK(render_phase_static_props_and_movers);

void render_phase_camera_into_texture(benchmark::State& state) {
  World world;
  Node* eye = world.create_node("Camera");
  Camera* camera = eye->add_component<Camera>();
  const int size = static_cast<int>(state.range(0));
  camera->set_target_texture(std::make_shared<RenderTarget>(size, size, 16));
  RenderSystem& render = RenderSystem::of(world);
  for (auto _ : state) render.render(world);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size) * size * 4);
}
BENCHMARK(render_phase_camera_into_texture)->Arg(256)->Arg(1024);

// The water's set: 16 frames of 128 pixels.
void caustic_frames(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(make_caustic_frames(16, 128));
}
BENCHMARK(caustic_frames)->Unit(benchmark::kMillisecond);

}  // namespace
