#pragma once
// A horned quadruped from its content template (the generated four-legged body) in a ContentWorld,
// with its own steps off so a test runs one part of the frame at a time: the state chain on a
// transition-free controller (tests pick state and time), a sound event, the harness's push.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/controller.hpp"
#include "engine/audio/audio_backend.hpp"
#include "engine/physics/body.hpp"
#include "engine/terrain/terrain.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/rpg/player.hpp"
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

  // The AI template "Dinos/<prefix>" or the player's "Dinos/<prefix>Move", high above the ground, on
  // the given states (default: the horned layout of the prefix).
  Horned(std::string prefix_, bool player, const std::vector<std::string>* states = nullptr)
      : prefix(std::move(prefix_)), controller(plain_controller(prefix, states ? *states : horned_states(prefix))) {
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

// One chain step: state and nt at a slot -> the push along the body (+ forward, - backward, x for
// sideways), whether it pushed zero (the body only turns), the flags and the clips ("A|B": either).
struct ChainCase {
  const char* state;
  float nt;
  int slot;
  engine::Vec3 push;  // in units of force (the body's speed is 1)
  bool turned;
  bool reset, attack, constrained;
  std::vector<std::string> clips;
};

template <class T>
void check_chain(Horned<T>& f, const std::vector<ChainCase>& cases, bool pushes) {
  ASSERT_NE(f.a, nullptr);
  ASSERT_TRUE(f.a->IsSetUp()) << f.a->SetUp();
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(std::string(c.state) + " nt " + std::to_string(c.nt) + " slot " + std::to_string(c.slot));
    f.clear();
    f.a->OnReset = f.a->OnAttack = f.a->IsConstrained = false;
    f.a->IsDead = false;
    f.a->IsOnGround = true;
    f.a->currframe = static_cast<float>(c.slot);
    f.a->lastframe = -1.0f;
    const auto step = f.chain(c.state, c.nt);
    const engine::Vec3 want = pushes ? c.push * kHornedDt : engine::Vec3{};
    EXPECT_NEAR((step.v - want).length(), 0.0f, 1e-3f) << step.v;
    // Every Move turns the body first; a zero push only turns it.
    EXPECT_EQ(step.turned, pushes && (c.turned || c.push.length() > 0.0f));
    EXPECT_EQ(f.a->OnReset, c.reset);
    EXPECT_EQ(f.a->OnAttack, c.attack);
    EXPECT_EQ(f.a->IsConstrained, c.constrained);
    const std::vector<zevo_test::PlayedClip> got = f.played();
    ASSERT_EQ(got.size(), c.clips.size());
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_NE(("|" + c.clips[i] + "|").find("|" + got[i].clip + "|"), std::string::npos) << got[i].clip;
  }
}

// The tail-swinging quadrupeds' states.
inline const std::vector<std::string>& tail_swing_states() {
  static const std::vector<std::string> names = {
      "Idle1A", "Idle1B",  "Idle1C",   "Idle1D",   "Idle2A",  "Idle2B",   "Idle2C",   "ToIdle1C", "ToIdle1D",
      "ToIdle2C", "Step1", "Step2",    "Step1-",   "Step2-",  "Strafe1+", "Strafe1-", "Strafe2+", "Strafe2-",
      "Walk",   "WalkGrowl", "Run",    "RunGrowl", "AtkIdle", "AtkA",     "AtkGrowl", "AtkB-",    "AtkB+",
      "ToEatA", "ToEatC",  "EatA",     "EatB",     "EatC",    "ToSit",    "SitIdle",  "SitGrowl", "Sleep",
      "ToSit1", "Die1",    "Die2",     "Die1-",    "Die2-"};
  return names;
}

// A tail-swinging animal from its content template on the family's states.
template <class T>
struct Tail : Horned<T> {
  Tail(const std::string& prefix, bool player) : Horned<T>(prefix, player, &tail_swing_states()) {}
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

// Two turns alike (either sign of the quaternion).
inline bool same_turn(engine::Quat a, engine::Quat b) { return std::abs(std::abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) - 1.0f) < 1e-5f; }

inline engine::Transform& bone(Creature& c, std::string_view field) {
  engine::FieldSlot slot = c.type().locate(&c, field);
  return static_cast<engine::Handle<engine::Node>*>(slot.address)->get()->transform();
}

// The player's push for one stick position: along the body or the camera's heading, in units of
// the player's speed; 0: no push that step (the last vector stays).
enum class Along { Body, Camera };

struct StickCase {
  const char* prefix;
  int control;  // 0 body-relative, 1 camera-relative
  float x, y;
  const char* state;
  bool ground;
  Along along;
  float push;  // x speed, along the heading
};

template <class T>
void run_stick(const StickCase& c, const std::vector<std::string>* states = nullptr) {
  Horned<T> f(c.prefix, true, states);
  ASSERT_TRUE(f.a->IsSetUp()) << f.a->SetUp();
  f.w.camNode->transform().set_rotation(engine::Quat::euler(0.0f, 90.0f, 0.0f));
  ASSERT_TRUE(f.a->IsControlled());
  ASSERT_TRUE(Player::Instance);
  const float speed = Player::Instance->Speed();
  ASSERT_GT(speed, 0.0f);
  PlayerPrefsKey::MoveControlType = c.control;
  f.a->IsOnGround = c.ground;
  f.a->MoveVec = {9.0f, 9.0f, 9.0f};
  f.w.input.controller().set_stick({c.x, c.y});
  f.a->MoveFixedUpdate(f.state(c.state, 0.3f));
  PlayerPrefsKey::MoveControlType = 0;
  engine::Vec3 heading = f.a->transform().forward();
  if (c.along == Along::Camera) {
    const float yaw = std::atan2(c.x, c.y) + f.w.camNode->transform().euler_angles().y * engine::kDeg2Rad;
    heading = {std::sin(yaw), 0.0f, std::cos(yaw)};
  }
  if (c.push == 0.0f) {
    EXPECT_EQ(f.a->MoveVec, (engine::Vec3{9.0f, 9.0f, 9.0f})) << "no push: the last vector stays";
    return;
  }
  EXPECT_NEAR((f.a->MoveVec - heading * (c.push * speed)).length(), 0.0f, 1e-3f) << f.a->MoveVec;
}


// Nothing NaN, never half a unit below the terrain.
inline void check_sound(ContentWorld& w, const Creature& a) {
  const engine::Vec3 p = a.transform().position();
  ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_GT(p.y, w.terrain->world_height(p) - 0.5f);
}

// A class pair's life from its content templates: the AI class's, then the player's, each followed by
// the family's own checks (extra(world, animal)); then the player's animal is killed and revived and
// gets up.
template <class Ai, class Move, class Extra>
void live_cycle(const std::string& prefix, const std::vector<std::string>& states, const LifeStates& life,
                Extra extra) {
  SCOPED_TRACE(prefix);
  {
    ContentWorld w;
    Ai* a = w.Spawn<Ai>("Dinos/" + prefix, {30.0f, 0.0f, 30.0f}, false);
    check_ai_life(w, a, prefix, states, life);
    if (::testing::Test::HasFatalFailure()) return;
    extra(w, a);
    check_sound(w, *a);
  }
  ContentWorld w;
  Move* p = w.Spawn<Move>("Dinos/" + prefix + "Move", {0.0f, 0.0f, 0.0f}, true);
  check_player_life(w, p, prefix, states, life);
  if (::testing::Test::HasFatalFailure()) return;
  extra(w, p);
  check_sound(w, *p);
  p->Health = 0.0f;
  w.Seconds(1.0);
  EXPECT_TRUE(p->IsDead || p->Health <= 0.0f);
  p->anm->set_controller(plain_controller(prefix, states));
  p->RevivalPlayer();
  hold_state(w, *p, prefix, life.up, 1.2);
  EXPECT_FALSE(p->IsDead) << "gets up after the revival";
  EXPECT_GT(p->Health, 0.0f);
  check_sound(w, *p);
}

}  // namespace zevo_test
