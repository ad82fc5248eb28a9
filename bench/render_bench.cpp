// The render phase headless (visibility only): a camera over a thousand drawers, most of them props
// that never move, a tenth of them moved every frame as walking animals are.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/render/camera.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderer.hpp"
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

}  // namespace
