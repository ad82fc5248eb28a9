#pragma once
// One flyer of any member on a skeleton of the flyers' shape (a root turned so that against its right
// axis lies the body's forward, a neck to the head and jaw, upper and outer wings to a hand with two
// fingers, legs to a foot with four toes), named clips and a transition-free controller (tests pick
// state and time). Its own steps are off: a test runs the medium, the chain or a whole step itself.
// With `player` the scene has what the harness needs: the main camera with the scene manager, an
// orbit rig with three rigs and the game scene's heads-up display.

#include <functional>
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
#include "game/creatures/flyers_swimmers/dimo.hpp"
#include "game/creatures/flyers_swimmers/ptera.hpp"
#include "game/creatures/flyers_swimmers/quet.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/rpg/player.hpp"
#include "game/ui/ui_main_scene.hpp"
#include "tests/game/creatures/large_bipeds/species_fixture.hpp"

namespace zevo_test {

inline const std::vector<std::string>& flyer_states() {
  static const std::vector<std::string> names = {
      "IdleA", "IdleB", "IdleC", "IdleD", "Walk", "Walk-", "Run", "Strafe+", "Strafe-", "Takeoff",
      "Flight", "FlightGrowl", "Glide", "GlideGrowl", "Statio", "StatioGrowl", "FlyAtk", "Landing", "Fall",
      "FlightToRun", "RunToFlight", "EatA", "EatB", "EatC", "ToSleep", "Sleep", "Die1", "Die2", "Die-", "Flight2"};
  return names;
}

constexpr float kFlyerDt = 0.02f;  // the world's physics step

struct FlyerShape {
  int necks = 7;
  int tails = 0;
  int sources = 3;
  bool hand_fingers = true;  // the two children of each hand the wing placement measures
};

template <class T>
struct FlyerRig {
  engine::World world;
  std::string prefix;
  std::shared_ptr<const engine::AnimationGraph> controller;
  engine::Node* root = nullptr;
  T* a = nullptr;
  engine::Body* body = nullptr;
  engine::Animator* anm = nullptr;
  engine::Node* camNode = nullptr;
  Manager* manager = nullptr;
  UIMainScene* hud = nullptr;
  engine::InputSystem& input = engine::InputSystem::of(world);

  FlyerRig(std::string prefix_, FlyerShape shape, bool player = false, const std::function<void(T&)>& before = {})
      : prefix(std::move(prefix_)), controller(plain_controller(prefix, flyer_states())) {
    if (player) {
      PlayerPrefsKey::MoveControlType = 0;
      camNode = world.create_node("Main Camera");
      camNode->set_tag(engine::Camera::kMainCameraTag);
      camNode->add_component<engine::Camera>();
      manager = camNode->add_component<Manager>();
      manager->RealtimeGame = true;
      manager->WaterAlt = -1000.0f;
      camNode->transform().set_rotation(engine::Quat::euler(0.0f, 90.0f, 0.0f));
      auto* orbit = world.create_node("Orbit")->add_component<engine::OrbitCamera>();
      orbit->orbits = {{4.0f, 3.0f, {}}, {2.0f, 6.0f, {}}, {0.5f, 9.0f, {}}};
      hud = world.create_node("HUD")->add_component<UIMainScene>();
    }
    root = world.create_dormant_node(prefix);
    root->set_tag("Creature");
    for (int i = 0; i < shape.sources; ++i) root->add_component<engine::AudioSource>();
    body = root->add_component<engine::Body>();
    body->set_use_gravity(false);
    anm = root->add_component<engine::Animator>();
    anm->set_controller(controller);
    if (player) root->add_component<Player>();
    a = root->add_component<T>();
    a->body = engine::Handle<engine::Body>(body);
    a->anm = engine::Handle<engine::Animator>(anm);
    a->IsPlayer = player;
    a->Yaw_Max = 25.0f;
    a->Ang_T = 1.0f;
    a->CanFly = true;
    for (engine::AudioSource* s : root->get_components<engine::AudioSource>()) a->source.emplace_back(s);

    auto node = [&](const std::string& name, engine::Node* parent) {
      engine::Node* n = world.create_dormant_node(name, parent);
      n->transform().set_local_position({0.0f, 0.0f, 0.3f});
      if (engine::FieldSlot slot = a->type().locate(a, name);
          slot && slot.field->type.kind == engine::FieldKind::NodeRef)
        *static_cast<engine::Handle<engine::Node>*>(slot.address) = engine::Handle<engine::Node>(n);
      return n;
    };
    engine::Node* r = node("Root", root);
    r->transform().set_local_position({0.0f, 1.0f, 0.0f});
    r->transform().set_local_rotation(engine::Quat::euler(0.0f, 90.0f, 0.0f));
    engine::Node* p = r;
    for (int i = 0; i < shape.necks; ++i) p = node("Neck" + std::to_string(i), p);
    node("JawTip", node("Jaw", node("Head", p)));
    p = r;
    for (int i = 0; i < shape.tails; ++i) p = node("Tail" + std::to_string(i), p);
    for (const std::string side : {"Right", "Left"}) {
      engine::Node* hand = node(side + "_Hand", node(side + "_Wing1", node(side + "_Wing0", r)));
      if (shape.hand_fingers)
        for (int i = 0; i < 2; ++i) node(side + "_Hand" + std::to_string(i), hand);
      engine::Node* foot = node(side + "_Foot", node(side + "_Leg", node(side + "_Hips", r)));
      for (int t = 0; t < 4; ++t) node(side + "_Toe" + std::to_string(t), foot);
    }
    // Every clip field its own named clip, so a test sees which one sounds.
    for (const engine::FieldInfo& f : a->type().fields) {
      if (f.type.kind != engine::FieldKind::AssetRef || f.type.type != &engine::type_of<engine::AudioClip>()) continue;
      engine::FieldSlot slot = a->type().locate(a, f.name);
      static_cast<engine::AssetRef<engine::AudioClip>*>(slot.address)->asset = engine::AudioClip::make(f.name, 0.5f);
    }
    if (before) before(*a);
    world.wake(root);
    if (player) world.step_frame(0.0);  // start steps: the harness takes the camera and the orbit rig
    a->set_enabled(false);
    a->speed = 1.0f;
    a->size = 1.0f;
    a->IsOnGround = true;
  }

  engine::StateInfo state(std::string_view name, float t) const { return state_in(*controller, prefix, name, t); }

  std::vector<PlayedClip> played() { return played_in(world); }
  void clear() { world.system<engine::AudioSystem>()->recording()->clear(); }

  // The velocity that one chain step on (state, nt) gives the body at v0 facing +z: the pushes are
  // gathered at damping 4 (which Creature::Move and MoveSpecial count in full) and turned into
  // velocity without damping.
  engine::Vec3 push(std::string_view st, float nt, engine::Vec3 v0 = {}) {
    body->set_velocity(v0);
    body->set_angular_velocity({});
    body->set_rotation(engine::Quat::identity());
    a->transform().set_rotation(engine::Quat::identity());
    body->set_linear_damping(4.0f);
    a->RunStateChain(state(st, nt));
    body->set_linear_damping(0.0f);
    a->transform().set_rotation(engine::Quat::identity());
    body->set_rotation(engine::Quat::identity());
    world.step_frame(kFlyerDt);
    return body->velocity();
  }
};

}  // namespace zevo_test
