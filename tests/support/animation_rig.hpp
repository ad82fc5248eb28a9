#pragma once
// A small animated animal for tests: a root with a bone chain (Spine0/Neck0/Head/Jaw), an animator
// running a controller made from the test biped family, and frames of 1/45 s.
//
// Family states ("{prefix}|..."): Idle (1 s, loop, tag Idle), Walk (2/3 s, loop), Run (0.6 s, loop,
// speed parameter "RunSpeed"), Attack (1 s, once, tag Attack, leaves at exit time 0.9), Die (1 s,
// once, no way out but "Revival"), GetUp (0.5 s, once, leaves at exit time 1). Transitions: Idle ->
// Walk on Move 1 (0.2 s), Walk -> Idle on Move 0 (0.2 s), Walk -> Run on Move 2 (0.1 normalised of
// Walk), Run -> Walk on Move 1 (0.2 s), Idle -> Attack on "Attack" true (no fade); any state ->
// Die on trigger "Death"; Die -> GetUp on trigger "Revival".

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/animation/animator.hpp"
#include "engine/scene/world.hpp"

namespace zevo_test {

inline constexpr double kAnimFrame = 1.0 / 45.0;

inline const char* const kTestBipedFamily = R"({
  "parameters": [
    {"name": "Move", "type": "int", "default": 0},
    {"name": "Idle", "type": "int", "default": 0},
    {"name": "Turn", "type": "float"},
    {"name": "RunSpeed", "type": "float", "default": 1.0},
    {"name": "Attack", "type": "bool"},
    {"name": "Death", "type": "trigger"},
    {"name": "Revival", "type": "trigger"}
  ],
  "default_state": "{prefix}|Idle",
  "states": [
    {"name": "{prefix}|Idle", "length": 1.0, "tags": ["Idle"], "transitions": [
      {"to": "{prefix}|Walk", "duration": 0.2, "conditions": [{"parameter": "Move", "mode": "equals", "value": 1}]},
      {"to": "{prefix}|Attack", "duration": 0, "conditions": [{"parameter": "Attack", "mode": "true"}]}
    ]},
    {"name": "{prefix}|Walk", "length": 0.6666667, "transitions": [
      {"to": "{prefix}|Idle", "duration": 0.2, "conditions": [{"parameter": "Move", "mode": "equals", "value": 0}]},
      {"to": "{prefix}|Run", "normalised_duration": 0.1, "conditions": [{"parameter": "Move", "mode": "greater", "value": 1}]}
    ]},
    {"name": "{prefix}|Run", "length": 0.6, "speed_parameter": "RunSpeed", "transitions": [
      {"to": "{prefix}|Walk", "duration": 0.2, "conditions": [{"parameter": "Move", "mode": "less", "value": 2}]}
    ]},
    {"name": "{prefix}|Attack", "length": 1.0, "loop": false, "tags": ["Attack"], "transitions": [
      {"to": "{prefix}|Idle", "exit_time": 0.9, "duration": 0.1}
    ]},
    {"name": "{prefix}|Die", "clip": "{prefix}Die", "length": 1.0, "loop": false, "transitions": [
      {"to": "{prefix}|GetUp", "duration": 0, "conditions": [{"parameter": "Revival"}]}
    ]},
    {"name": "{prefix}|GetUp", "length": 0.5, "loop": false, "transitions": [
      {"to": "{prefix}|Idle", "exit_time": 1.0, "duration": 0}
    ]}
  ],
  "any_state_transitions": [
    {"to": "{prefix}|Die", "duration": 0, "conditions": [{"parameter": "Death"}]}
  ]
})";

// A content source that knows the test family as "Controllers/TestBiped".
inline engine::JsonSource test_family_source() {
  return [](std::string_view path) -> nlohmann::json {
    if (path == "Controllers/TestBiped") return nlohmann::json::parse(kTestBipedFamily);
    throw std::runtime_error("no such content: " + std::string(path));
  };
}

// The family instantiated for one prefix, as species controllers are.
inline std::shared_ptr<const engine::AnimationGraph> test_biped_controller(const std::string& prefix = "Test",
                                                                               const std::string& extra = "") {
  const std::string doc =
      R"({"family": "Controllers/TestBiped", "prefix": ")" + prefix + "\"" + (extra.empty() ? "" : ", " + extra) + "}";
  engine::ControllerLoadOptions options;
  options.source = test_family_source();
  return engine::AnimationGraph::parse(std::string_view(doc), "Controllers/" + prefix, options);
}

struct AnimatedRig {
  engine::World world;
  engine::Node* root = nullptr;
  engine::Node* spine = nullptr;
  engine::Node* neck = nullptr;
  engine::Node* head = nullptr;
  engine::Node* jaw = nullptr;
  engine::Animator* animator = nullptr;

  explicit AnimatedRig(std::shared_ptr<const engine::AnimationGraph> controller = test_biped_controller()) {
    root = world.create_node("Animal");
    spine = world.create_node("Spine0", root);
    neck = world.create_node("Neck0", spine);
    head = world.create_node("Head", neck);
    jaw = world.create_node("Jaw", head);
    spine->transform().set_local_position({0.0f, 1.0f, 0.2f});
    neck->transform().set_local_position({0.0f, 0.3f, 0.5f});
    neck->transform().set_local_rotation(engine::Quat::euler(-20.0f, 0.0f, 0.0f));
    head->transform().set_local_position({0.0f, 0.1f, 0.4f});
    jaw->transform().set_local_position({0.0f, -0.1f, 0.2f});
    animator = root->add_component<engine::Animator>();
    animator->set_controller(std::move(controller));
  }

  void frames(int n, double dt = kAnimFrame) {
    for (int i = 0; i < n; ++i) world.step_frame(dt);
  }
  const engine::StateInfo& state() const { return animator->current_state(); }
};

}  // namespace zevo_test
