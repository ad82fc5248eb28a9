#pragma once
// One flyer of any member on a skeleton of the flyers' shape (a root turned so that against its right
// axis lies the body's forward, a neck to the head and jaw, upper and outer wings to a hand with two
// fingers, legs to a foot with four toes), named clips and a transition-free controller (tests pick
// state and time). Its own steps are off: a test runs the medium, the chain or a whole step itself.
// With `player` the scene has what the harness needs: the main camera with the scene manager, an
// orbit rig with three rigs and the game scene's heads-up display.

#include <functional>
#include <string>
#include <vector>

#include "game/creatures/flyers_swimmers/dimo.hpp"
#include "game/creatures/flyers_swimmers/ptera.hpp"
#include "game/creatures/flyers_swimmers/quet.hpp"
#include "game/rpg/player.hpp"
#include "game/ui/ui_main_scene.hpp"
#include "tests/game/creatures/flyers_swimmers/animal_rig.hpp"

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
struct FlyerRig : AnimalRig<T> {
  UIMainScene* hud = nullptr;

  FlyerRig(std::string prefix_, FlyerShape shape, bool player = false, const std::function<void(T&)>& before = {})
      : AnimalRig<T>(std::move(prefix_), flyer_states()) {
    engine::World& world = this->world;
    if (player) {
      this->add_camera(true);
      this->manager->WaterAlt = -1000.0f;
      hud = world.create_node("HUD")->template add_component<UIMainScene>();
    }
    this->add_root(shape.sources);
    engine::Node* root = this->root;
    this->add_body();
    this->add_animator();
    this->anm->set_controller(this->controller);
    if (player) root->template add_component<Player>();
    T* a = this->a = root->template add_component<T>();
    this->link();
    a->IsPlayer = player;
    a->Yaw_Max = 25.0f;
    a->Ang_T = 1.0f;
    a->CanFly = true;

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
    this->name_clips();
    if (before) before(*a);
    world.wake(root);
    if (player) world.step_frame(0.0);  // start steps: the harness takes the camera and the orbit rig
    a->set_enabled(false);
    a->speed = 1.0f;
    a->size = 1.0f;
    a->IsOnGround = true;
  }

  // The velocity that one chain step on (state, nt) gives the body at v0 facing +z: the pushes are
  // gathered at damping 4 (which Creature::Move and MoveSpecial count in full) and turned into
  // velocity without damping.
  engine::Vec3 push(std::string_view st, float nt, engine::Vec3 v0 = {}) {
    this->body->set_velocity(v0);
    this->body->set_angular_velocity({});
    this->body->set_rotation(engine::Quat::identity());
    this->a->transform().set_rotation(engine::Quat::identity());
    this->body->set_linear_damping(4.0f);
    this->a->RunStateChain(this->state(st, nt));
    this->body->set_linear_damping(0.0f);
    this->a->transform().set_rotation(engine::Quat::identity());
    this->body->set_rotation(engine::Quat::identity());
    this->world.step_frame(kFlyerDt);
    return this->body->velocity();
  }
};

}  // namespace zevo_test
