#pragma once
// Scripted geometry for the AI tests: AI animals with an animator that knows the AI's parameters
// and a head chain (head, jaw, mouth), and static boxes for ground, water and walls. Reach, size
// and medium are set directly on the animal, as the ground sensing and the after-animation step
// would leave them.

#include <functional>
#include <memory>
#include <string>

#include "engine/animation/controller.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/layers.hpp"
#include "tests/game/creatures/core/creature_scene.hpp"

namespace zevo_test {

inline std::shared_ptr<const engine::AnimationGraph> AiController(const std::string& prefix) {
  const std::string doc = R"({
    "parameters": [
      {"name": "Move", "type": "int"}, {"name": "Idle", "type": "int"}, {"name": "Turn", "type": "float"},
      {"name": "Pitch", "type": "float"}, {"name": "Attack", "type": "bool"}, {"name": "OnGround", "type": "bool"}
    ],
    "default_state": "P|Idle",
    "states": [{"name": "P|Idle", "clip": null}, {"name": "P|SitIdle", "clip": null}]
  })";
  std::string text = doc;
  for (std::size_t at = text.find("P|"); at != std::string::npos; at = text.find("P|", at + prefix.size() + 1)) {
    text.replace(at, 1, prefix);
  }
  return engine::AnimationGraph::parse(std::string_view(text), "Controllers/" + prefix);
}

struct AiScene : CreatureScene {
  // An AI animal of `specie` at `position` facing +Z: reach R ahead of it, half extents `box`.
  // `configure` runs before the animal's object becomes active (to add a Player, for instance).
  TestCreature* Animal(engine::Vec3 position, const std::string& specie = "Carn", float reach = 2.0f,
                       engine::Vec3 box = {1.0f, 1.0f, 1.0f},
                       const std::function<void(TestCreature&)>& configure = {}) {
    TestCreature* c = Spawn(
        position,
        [&](TestCreature& t) {
          t.UseAI = true;
          if (configure) configure(t);
        },
        1.0f, specie);
    c->anm->set_controller(AiController(specie));
    engine::Node* head = world.create_node("Head", &c->node());
    head->transform().set_local_position({0.0f, 2.0f, reach});
    engine::Node* jaw = world.create_node("Jaw", head);
    world.create_node("Mouth", jaw);
    c->Head = head;
    c->HeadPos = position + engine::Vec3{0.0f, 0.0f, reach};
    c->boxscale = box;
    c->loop = 1;  // not the vitals tick unless a test says so
    c->IsOnGround = true;
    c->CanWalk = true;
    return c;
  }

  // A static box with its top face at `top`, centred on x and z of `centre`.
  engine::Node* Box(engine::Vec3 centre, engine::Vec3 size, int layer, bool trigger = false,
                    const std::string& name = "Box") {
    engine::Node* n = world.create_node(name);
    n->set_active(false);
    n->set_layer(layer);
    n->transform().set_position(centre);
    auto* box = n->add_component<engine::BoxCollider>();
    box->set_size(size);
    box->set_trigger(trigger);
    n->set_active(true);
    return n;
  }

  // Walkable ground, its surface at y = 0.
  engine::Node* Ground(float halfSize = 400.0f) {
    return Box({0.0f, -0.5f, 0.0f}, {2.0f * halfSize, 1.0f, 2.0f * halfSize}, engine::kLayerWalk, false, "Ground");
  }
  // A water volume (a trigger on the water layer) whose surface lies at `surface`, down to the ground.
  engine::Node* Pond(engine::Vec3 centre, float halfSize, float surface) {
    return Box({centre.x, surface * 0.5f, centre.z}, {2.0f * halfSize, surface, 2.0f * halfSize}, engine::kLayerWater,
               true, "Pond");
  }

  static int Param(Creature& c, const char* name) { return c.anm->get_int(name); }
  static float ParamF(Creature& c, const char* name) { return c.anm->get_float(name); }
  static bool ParamB(Creature& c, const char* name) { return c.anm->get_bool(name); }
};

}  // namespace zevo_test
