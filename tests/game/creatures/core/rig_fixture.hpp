#pragma once
// One animal at the origin, facing +Z, with an animator that carries the parameters the look-at
// reads ("Move", "Turn", "Pitch"), foot placement switched on in the scene settings, and a helper to
// hang bones under the animal at world poses.

#include <memory>
#include <string>

#include "engine/animation/controller.hpp"
#include "tests/game/creatures/core/creature_scene.hpp"

namespace zevo_test {

inline std::shared_ptr<const engine::AnimationGraph> look_controller() {
  static const auto controller = engine::AnimationGraph::parse(std::string_view(R"({
    "parameters": [
      {"name": "Move", "type": "int"},
      {"name": "Turn", "type": "float"},
      {"name": "Pitch", "type": "float"}
    ],
    "default_state": "Test|Idle",
    "states": [{"name": "Test|Idle", "length": 1.0}]
  })"),
                                                                   "Controllers/Look");
  return controller;
}

struct RigScene : CreatureScene {
  TestCreature* c = nullptr;

  RigScene() {
    manager->UseIK = true;
    c = Spawn({0.0f, 0.0f, 0.0f}, [](TestCreature& t) { t.anm->set_controller(look_controller()); });
  }

  engine::Transform* Bone(engine::Transform* parent, const std::string& name, engine::Vec3 position,
                          engine::Quat rotation = engine::Quat::identity()) {
    engine::Node* n = world.create_node(name, parent ? &parent->node() : &c->node());
    n->transform().set_position(position);
    n->transform().set_rotation(rotation);
    return &n->transform();
  }

  // The body's heading (yaw about up) and the heading it is asked to turn to.
  void Heading(float yaw, float turn) {
    c->transform().set_rotation(engine::Quat::euler(0.0f, yaw, 0.0f));
    c->anm->set_float("Turn", turn);
  }
  void MoveValue(int move) { c->anm->set_int("Move", move); }
};

}  // namespace zevo_test
