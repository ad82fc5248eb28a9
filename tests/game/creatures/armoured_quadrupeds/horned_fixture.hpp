#pragma once
// A horned quadruped from its content template (the generated four-legged body) in a ContentWorld,
// with its own steps off so a test runs one part of the frame at a time: the state chain on a
// transition-free controller (tests pick state and time), a sound event, the harness's push.

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/controller.hpp"
#include "engine/audio/audio_backend.hpp"
#include "engine/physics/body.hpp"
#include "game/creatures/armoured_quadrupeds/proto.hpp"
#include "game/creatures/armoured_quadrupeds/styra.hpp"
#include "game/creatures/armoured_quadrupeds/tric.hpp"
#include "tests/game/creatures/large_bipeds/species_fixture.hpp"

namespace zevo_test {

inline const std::vector<std::string>& horned_two_set_states() {
  static const std::vector<std::string> names = {
      "Idle1A", "Idle1B",  "Idle1C",   "Idle1D",   "Idle2A",   "Idle2B",   "Idle2C",   "ToIdle1C", "ToIdle1D",
      "ToIdle2C", "Step1", "Step2",    "Step1-",   "Step2-",   "Strafe1+", "Strafe1-", "Strafe2+", "Strafe2-",
      "Walk",   "WalkGrowl", "Run",    "RunGrowl", "IdleAtk1", "IdleAtk2", "StepAtk1", "StepAtk2", "RunAtk1",
      "RunAtk2", "ToEatA", "ToEatC",   "EatA",     "EatB",     "EatC",     "ToSit",    "SitIdle",  "SitGrowl",
      "Sleep",  "ToSit1",  "Die1",     "Die2",     "Die1-",    "Die2-"};
  return names;
}

inline const std::vector<std::string>& horned_one_set_states() {
  static const std::vector<std::string> names = {
      "IdleA", "IdleB",   "IdleC",   "IdleD",  "IdleE",   "Walk",    "WalkGrowl", "Walk-", "WalkGrowl-",
      "Strafe+", "Strafe-", "Run",   "RunGrowl", "RunAtk1", "RunAtk2", "IdleAtk", "EatA",  "EatB",
      "EatC",  "ToSit",   "SitIdle", "SitGrowl", "Sleep",  "ToSit-",  "Die",     "Die-"};
  return names;
}

inline const std::vector<std::string>& horned_states(const std::string& prefix) {
  return prefix == "Proto" ? horned_one_set_states() : horned_two_set_states();
}

constexpr float kHornedDt = 0.02f;  // the world's physics step

template <class T>
struct Horned {
  ContentWorld w;
  std::string prefix;
  T* a = nullptr;
  engine::Body* body = nullptr;
  std::shared_ptr<const engine::AnimationGraph> controller;

  // The AI template "Dinos/<prefix>" or the player's "Dinos/<prefix>Move", high above the ground.
  Horned(std::string prefix_, bool player)
      : prefix(std::move(prefix_)), controller(plain_controller(prefix, horned_states(prefix))) {
    a = w.Spawn<T>("Dinos/" + prefix + (player ? "Move" : ""), {0.0f, 50.0f, 0.0f}, player);
    if (!a) return;
    w.world.step_frame(0.0);  // start steps (the harness takes the camera and the orbit rig there)
    a->set_enabled(false);
    a->anm->set_controller(controller);
    a->UseAI = false;
    body = a->body.get();
    body->set_use_gravity(false);
    a->speed = 1.0f;
    a->IsOnGround = true;
    // Every clip field its own named clip, so a test sees which one sounds.
    for (const engine::FieldInfo& f : a->type().fields) {
      if (f.type.kind != engine::FieldKind::AssetRef || f.type.type != &engine::type_of<engine::AudioClip>()) continue;
      engine::FieldSlot slot = a->type().locate(a, f.name);
      static_cast<engine::AssetRef<engine::AudioClip>*>(slot.address)->asset = engine::AudioClip::make(f.name, 0.5f);
    }
  }

  engine::StateInfo state(std::string_view name, float t) const { return state_in(*controller, prefix, name, t); }

  std::vector<PlayedClip> played() {
    std::vector<PlayedClip> out;
    for (const auto& p : w.world.system<engine::AudioSystem>()->recording()->plays())
      out.push_back({std::string(p.clip_name()), p.volume});
    return out;
  }
  void clear() { w.world.system<engine::AudioSystem>()->recording()->clear(); }

  // The velocity one chain step on (state, nt) gives the body at rest facing +z, and whether the
  // step turned it (a zero push turns the body toward the ground's tilt; no push leaves it).
  struct Step {
    engine::Vec3 v;
    bool turned;
  };
  Step chain(std::string_view st, float nt) {
    body->set_velocity({});
    body->set_angular_velocity({});
    body->set_rotation(engine::Quat::identity());
    a->transform().set_rotation(engine::Quat::identity());
    a->normAng = engine::Quat::euler(0.0f, 0.0f, 20.0f);
    body->set_linear_damping(4.0f);
    a->RunStateChain(state(st, nt));
    const bool turned = engine::angle(a->transform().rotation(), engine::Quat::identity()) > 0.01f;
    body->set_linear_damping(0.0f);
    a->transform().set_rotation(engine::Quat::identity());
    body->set_rotation(engine::Quat::identity());
    w.world.step_frame(kHornedDt);
    return {body->velocity(), turned};
  }
};

// Runs `check` on the fixture of the AI class whose prefix is given.
template <class F>
void with_ai_class(const std::string& prefix, F check) {
  if (prefix == "Proto") {
    Horned<Proto> f(prefix, false);
    check(f);
  } else if (prefix == "Tric") {
    Horned<Tric> f(prefix, false);
    check(f);
  } else {
    Horned<Styra> f(prefix, false);
    check(f);
  }
}

}  // namespace zevo_test
