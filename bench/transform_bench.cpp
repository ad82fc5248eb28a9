// World poses of a 30-bone chain, the shape of a spine with its neck and tail: what the after-animation
// bends, the feet and the visibility pass pay to read poses once bones have been turned.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "engine/scene/world.hpp"

namespace {

using namespace engine;

constexpr int kBones = 30;

struct Chain {
  std::unique_ptr<World> world = std::make_unique<World>();
  std::array<Transform*, kBones> bones{};
  std::array<Quat, kBones> rest{};

  Chain() {
    Transform* parent = nullptr;
    for (int i = 0; i < kBones; ++i) {
      Transform& t = world->create_node("bone")->transform();
      if (parent) t.set_parent(parent, false);
      t.set_local_position({0.0f, 0.05f, 0.3f});
      rest[static_cast<std::size_t>(i)] = Quat::euler(2.0f, 1.0f * static_cast<float>(i % 3), 0.5f);
      t.set_local_rotation(rest[static_cast<std::size_t>(i)]);
      bones[static_cast<std::size_t>(i)] = &t;
      parent = &t;
    }
  }

  float read_all() const {
    float sum = 0.0f;
    for (const Transform* b : bones) sum += b->position().x + b->rotation().w;
    return sum;
  }
};

// One turn near the root, then every bone's world pose read twice (the bends read, the feet read again).
void xform_chain_bend_then_read(benchmark::State& state) {
  Chain c;
  const Quat turn = Quat::euler(0.0f, 0.25f, 0.0f);
  for (auto _ : state) {
    c.bones[1]->set_rotation(c.bones[1]->rotation() * turn);
    benchmark::DoNotOptimize(c.read_all());
    benchmark::DoNotOptimize(c.read_all());
  }
}
BENCHMARK(xform_chain_bend_then_read);

// A frame of the bend program: every bone back to its rest pose, a turn on each bone from the root
// down (each reads its own world rotation first), then every world pose read.
void xform_chain_repose_bend_read(benchmark::State& state) {
  Chain c;
  const Quat turn = Quat::euler(0.5f, 0.25f, 0.0f);
  for (auto _ : state) {
    for (int i = 0; i < kBones; ++i) c.bones[static_cast<std::size_t>(i)]->set_local_rotation(c.rest[static_cast<std::size_t>(i)]);
    for (Transform* b : c.bones) b->set_rotation(b->rotation() * turn);
    benchmark::DoNotOptimize(c.read_all());
  }
}
BENCHMARK(xform_chain_repose_bend_read);

}  // namespace
