#pragma once
// One fin swimmer of any class on a skeleton built from its own bone fields (each bone under the
// object, the head with the jaw and its tip and a second child, the mouth), every clip field filled,
// two audio sources, an animator on a transition-free controller (tests pick state and time) and a
// body without gravity. Its own steps are off unless a test runs them; with `player` the scene has the
// main camera with the scene manager, an orbit rig with three rigs and the scene's Player (speed 20).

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
#include "game/rpg/player.hpp"
#include "tests/game/creatures/large_bipeds/species_fixture.hpp"

namespace zevo_test {

inline const std::vector<std::string>& fin_states() {
  static const std::vector<std::string> names = {
      "IdleA", "IdleB", "IdleC", "Swim", "Swim-", "SwimGlide", "SwimFast", "SwimGrowl", "SwimFastGrowl", "SwimAtk",
      "SwimFastAtk", "OnGround", "EatA", "Eat", "Die", "DieOnGround", "Die-", "SwimInpulse", "SwimStrafe+",
      "SwimStrafe-", "Atk", "Walk", "AtkOnGround", "IdleOnGround", "ToHide", "ToHide-"};
  return names;
}

constexpr float kFinDt = 0.02f;

template <class T>
struct FinRig {
  engine::World world;
  std::string prefix;
  std::shared_ptr<const engine::AnimationGraph> controller;
  engine::Node* root = nullptr;
  T* a = nullptr;
  engine::Body* body = nullptr;
  engine::Animator* anm = nullptr;
  Manager* manager = nullptr;
  engine::InputSystem& input = engine::InputSystem::of(world);

  explicit FinRig(std::string prefix_, bool player = false)
      : prefix(std::move(prefix_)), controller(plain_controller(prefix, fin_states())) {
    engine::Node* cam = world.create_node("Main Camera");
    cam->set_tag(engine::Camera::kMainCameraTag);
    cam->add_component<engine::Camera>();
    manager = cam->add_component<Manager>();
    manager->RealtimeGame = true;
    if (player) {
      PlayerPrefsKey::MoveControlType = 0;
      cam->transform().set_rotation(engine::Quat::euler(0.0f, 90.0f, 0.0f));
      auto* orbit = world.create_node("Orbit")->add_component<engine::OrbitCamera>();
      orbit->orbits = {{4.0f, 3.0f, {}}, {2.0f, 6.0f, {}}, {0.5f, 9.0f, {}}};
    }
    root = world.create_dormant_node(prefix);
    root->set_tag("Creature");
    for (int i = 0; i < 2; ++i) root->add_component<engine::AudioSource>();
    a = root->add_component<T>();
    a->type().for_each_field(a, [&](const engine::FieldInfo& f, void* at) {
      if (f.type.kind == engine::FieldKind::NodeRef && f.name != "Head") {
        auto* h = static_cast<engine::Handle<engine::Node>*>(at);
        if (!*h) *h = engine::Handle<engine::Node>(world.create_dormant_node(f.name, root));
      } else if (f.type.kind == engine::FieldKind::AssetRef && f.type.type == &engine::type_of<engine::AudioClip>()) {
        static_cast<engine::AssetRef<engine::AudioClip>*>(at)->asset = engine::AudioClip::make(f.name, 0.5f);
      }
    });
    engine::Node* head = world.create_dormant_node("Head", root);
    world.create_dormant_node("JawTip", world.create_dormant_node("Jaw", head));
    world.create_dormant_node("Mouth", head);
    a->Head = engine::Handle<engine::Node>(head);
    for (engine::AudioSource* s : root->get_components<engine::AudioSource>()) a->source.emplace_back(s);
    anm = root->add_component<engine::Animator>();
    a->anm = engine::Handle<engine::Animator>(anm);
    body = root->add_component<engine::Body>();
    body->set_use_gravity(false);
    a->body = engine::Handle<engine::Body>(body);
    a->CanSwim = true;
    a->speed = 1.0f;
    a->size = 1.0f;
    a->Ang_T = 0.25f;
    a->normAng = engine::Quat::identity();
    if (player) {
      root->add_component<Player>()->MoveSpeed = 20.0f;
      a->IsPlayer = true;
      a->UseAI = false;
    }
    world.wake(root);
    anm->set_controller(controller);
    a->SetUp();
    world.step_frame(0.0);  // start steps
    a->set_enabled(false);
  }

  engine::StateInfo state(std::string_view name, float t) const { return state_in(*controller, prefix, name, t); }
  void set_move(int m) { anm->set_int(anm->parameter("Move"), m); }
  void set_pitch(float p) { anm->set_float(anm->parameter("Pitch"), p); }
  bool on_ground() const { return anm->get_bool(anm->parameter("OnGround")); }
  void medium(bool in_water, bool on_ground, bool on_water = false) {
    a->IsInWater = in_water;
    a->IsOnGround = on_ground;
    a->IsOnWater = on_water;
    a->MediumStep();
  }
  // The acceleration the step's pushes gave the body (the body at rest before them), by the velocity
  // one physics step gives and the velocity a known acceleration gives under the same damping.
  engine::Vec3 pushed() {
    world.step_frame(kFinDt);
    const engine::Vec3 v = body->velocity();
    body->set_velocity({});
    body->add_force({1.0f, 0.0f, 0.0f}, engine::PushMode::Acceleration);
    world.step_frame(kFinDt);
    const float per = body->velocity().x;
    body->set_velocity({});
    return per > 0.0f ? v / per : engine::Vec3{};
  }
};

}  // namespace zevo_test
