#pragma once
// What the flyer and swimmer rigs share: one animal of any class on a transition-free controller
// (tests pick state and time), its node tagged as a creature with its audio sources, a body without
// gravity, every clip field its own named clip, and the scene around it: the main camera with a
// real-time scene manager and, under the stick, the camera turned 90 degrees (so its heading and the
// body's forward differ) with an orbit rig of three rigs. Each family's rig builds its skeleton and
// the order of its components itself.

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/input/input.hpp"
#include "engine/kits/camera_rig.hpp"
#include "engine/physics/body.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "tests/game/creatures/large_bipeds/species_fixture.hpp"

namespace zevo_test {

template <class T>
struct AnimalRig {
  engine::World world;
  std::string prefix;
  std::shared_ptr<const engine::AnimationGraph> controller;
  engine::Node* root = nullptr;
  T* a = nullptr;
  engine::Body* body = nullptr;
  engine::Animator* anm = nullptr;
  engine::Node* camNode = nullptr;
  Manager* manager = nullptr;
  engine::InputSystem& input = engine::InputSystem::of(world);

  AnimalRig(std::string prefix_, const std::vector<std::string>& states)
      : prefix(std::move(prefix_)), controller(plain_controller(prefix, states)) {}

  // The main camera with the scene manager; with `stick` the body-relative control type, the camera
  // turned and the orbit rig.
  void add_camera(bool stick) {
    camNode = world.create_node("Main Camera");
    camNode->set_tag(engine::Camera::kMainCameraTag);
    camNode->add_component<engine::Camera>();
    manager = camNode->add_component<Manager>();
    manager->RealtimeGame = true;
    if (!stick) return;
    PlayerPrefsKey::MoveControlType = 0;
    camNode->transform().set_rotation(engine::Quat::euler(0.0f, 90.0f, 0.0f));
    auto* orbit = world.create_node("Orbit")->add_component<engine::OrbitCamera>();
    orbit->orbits = {{4.0f, 3.0f, {}}, {2.0f, 6.0f, {}}, {0.5f, 9.0f, {}}};
  }

  // The animal's dormant node with `sources` audio sources.
  void add_root(int sources) {
    root = world.create_dormant_node(prefix);
    root->set_tag("Creature");
    for (int i = 0; i < sources; ++i) root->add_component<engine::AudioSource>();
  }
  void add_body() {
    body = root->add_component<engine::Body>();
    body->set_use_gravity(false);
  }
  void add_animator() { anm = root->add_component<engine::Animator>(); }

  // The class's links to the node's body, animator and audio sources.
  void link() {
    if (body) a->body = engine::Handle<engine::Body>(body);
    if (anm) a->anm = engine::Handle<engine::Animator>(anm);
    for (engine::AudioSource* s : root->get_components<engine::AudioSource>()) a->source.emplace_back(s);
  }

  // Every clip field its own named clip, so a test sees which one sounds.
  void name_clips() {
    a->type().for_each_field(a, [&](const engine::FieldInfo& f, void* at) {
      if (f.type.kind == engine::FieldKind::AssetRef && f.type.type == &engine::type_of<engine::AudioClip>())
        static_cast<engine::AssetRef<engine::AudioClip>*>(at)->asset = engine::AudioClip::make(f.name, 0.5f);
    });
  }

  engine::StateInfo state(std::string_view name, float t) const { return state_in(*controller, prefix, name, t); }
  std::vector<PlayedClip> played() { return played_in(world); }
  void clear() { world.system<engine::AudioSystem>()->recording()->clear(); }
};

}  // namespace zevo_test
