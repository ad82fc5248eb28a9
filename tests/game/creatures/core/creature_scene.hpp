#pragma once
// A small game scene built in code: a main camera at the origin looking along +Z carrying the scene
// settings, and animals made like a species template (root with body, two audio sources, animator
// and the animal component; a model child with the skinned renderer; a hip bone under the model).

#include <functional>
#include <string>

#include "engine/animation/animator.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/physics/body.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/renderer.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/manager.hpp"
#include "tests/support/test_creature.hpp"

namespace zevo_test {

inline constexpr float kHipHeight = 2.0f;

struct CreatureScene {
  engine::World world;
  engine::Node* cameraNode = nullptr;
  engine::Camera* camera = nullptr;
  Manager* manager = nullptr;

  explicit CreatureScene(bool withCamera = true, bool withManager = true) {
    if (withCamera) MakeCamera(withManager);
  }

  void MakeCamera(bool withManager = true) {
    cameraNode = world.create_node("Main Camera");
    cameraNode->set_tag(engine::Camera::kMainCameraTag);
    camera = cameraNode->add_component<engine::Camera>();
    if (withManager) manager = cameraNode->add_component<Manager>();
  }

  // The configure step runs before the animal's object becomes active (as template data would).
  TestCreature* Spawn(engine::Vec3 position, const std::function<void(TestCreature&)>& configure = {},
                      float scale = 1.0f, const std::string& name = "Carn") {
    engine::Node* root = world.create_node(name);
    root->set_active(false);
    root->set_tag("Creature");
    root->transform().set_position(position);
    root->transform().set_local_scale(engine::Vec3::one() * scale);
    engine::Node* model = world.create_node(name, root);
    engine::Node* hips = world.create_node("Root", model);
    hips->transform().set_local_position({0.0f, kHipHeight, 0.0f});

    auto* body = root->add_component<engine::Body>();
    body->set_use_gravity(false);
    auto* voice = root->add_component<engine::AudioSource>();
    auto* steps = root->add_component<engine::AudioSource>();
    auto* anm = root->add_component<engine::Animator>();
    auto* renderer = model->add_component<engine::SkinnedMeshDrawer>();
    auto* c = root->add_component<TestCreature>();
    c->body = body;
    c->anm = anm;
    c->source = {voice, steps};
    c->rend = {renderer};
    if (configure) configure(*c);
    root->set_active(true);
    return c;
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.step_frame(0.02);
  }

  // Puts the animal at a distance along the view axis: in front (seen) or behind the camera (unseen).
  static void Place(Creature& c, float distance, bool inView) {
    c.transform().set_position({0.0f, 0.0f, inView ? distance : -distance});
  }
};

}  // namespace zevo_test
