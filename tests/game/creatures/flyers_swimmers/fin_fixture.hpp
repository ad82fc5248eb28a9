#pragma once
// One fin swimmer of any class on a skeleton built from its own bone fields (each bone under the
// object, the head with the jaw and its tip and a second child, the mouth), every clip field filled,
// two audio sources, an animator on a transition-free controller (tests pick state and time) and a
// body without gravity. Its own steps are off unless a test runs them; with `player` the scene has the
// main camera with the scene manager, an orbit rig with three rigs and the scene's Player (speed 20).

#include <string>
#include <vector>

#include "game/rpg/player.hpp"
#include "tests/game/creatures/flyers_swimmers/animal_rig.hpp"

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
struct FinRig : AnimalRig<T> {
  explicit FinRig(std::string prefix_, bool player = false) : AnimalRig<T>(std::move(prefix_), fin_states()) {
    engine::World& world = this->world;
    this->add_camera(player);
    this->add_root(2);
    engine::Node* root = this->root;
    T* a = this->a = root->template add_component<T>();
    a->type().for_each_field(a, [&](const engine::FieldInfo& f, void* at) {
      if (f.type.kind != engine::FieldKind::NodeRef || f.name == "Head") return;
      auto* h = static_cast<engine::Handle<engine::Node>*>(at);
      if (!*h) *h = engine::Handle<engine::Node>(world.create_dormant_node(f.name, root));
    });
    this->name_clips();
    engine::Node* head = world.create_dormant_node("Head", root);
    world.create_dormant_node("JawTip", world.create_dormant_node("Jaw", head));
    world.create_dormant_node("Mouth", head);
    a->Head = engine::Handle<engine::Node>(head);
    this->add_animator();
    this->add_body();
    this->link();
    a->CanSwim = true;
    a->speed = 1.0f;
    a->size = 1.0f;
    a->Ang_T = 0.25f;
    a->normAng = engine::Quat::identity();
    if (player) {
      root->template add_component<Player>()->MoveSpeed = 20.0f;
      a->IsPlayer = true;
      a->UseAI = false;
    }
    world.wake(root);
    this->anm->set_controller(this->controller);
    a->SetUp();
    world.step_frame(0.0);  // start steps
    a->set_enabled(false);
  }

  void set_move(int m) { this->anm->set_int(this->anm->parameter("Move"), m); }
  void set_pitch(float p) { this->anm->set_float(this->anm->parameter("Pitch"), p); }
  bool on_ground() const { return this->anm->get_bool(this->anm->parameter("OnGround")); }
  void medium(bool in_water, bool on_ground, bool on_water = false) {
    this->a->IsInWater = in_water;
    this->a->IsOnGround = on_ground;
    this->a->IsOnWater = on_water;
    this->a->MediumStep();
  }
  // The acceleration the step's pushes gave the body (the body at rest before them), by the velocity
  // one physics step gives and the velocity a known acceleration gives under the same damping.
  engine::Vec3 pushed() {
    this->world.step_frame(kFinDt);
    const engine::Vec3 v = this->body->velocity();
    this->body->set_velocity({});
    this->body->add_force({1.0f, 0.0f, 0.0f}, engine::PushMode::Acceleration);
    this->world.step_frame(kFinDt);
    const float per = this->body->velocity().x;
    this->body->set_velocity({});
    return per > 0.0f ? v / per : engine::Vec3{};
  }
};

}  // namespace zevo_test
