// Value tracks: a state's curves write a UI group's alpha and a rectangle's anchored position over
// its normalised time, cross-fade with the destination during a transition, and leave the nodes
// below an animator that does not pose a skeleton where code put them.

#include <gtest/gtest.h>

#include <string_view>

#include "engine/animation/animator.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/ui_group.hpp"
#include "engine/ui/ui_rect.hpp"

namespace {

// Steps a small panel-and-label scene under one JSON fade graph and checks what each frame leaves
// on the nodes. Overlay builds the scene and gives the graph to an animator on its root; the tests
// fire a trigger, step the world by a chosen time and read the values back. Curve keys run over
// normalised time, so key time 1 is the end of a 0.5 s state. A trigger acts in the next stepped
// frame, so a frame of 0 s makes the switch without moving the new state on from its start.
constexpr std::string_view kFade = R"({
  "parameters": [{"name": "FadeIn", "type": "trigger"}, {"name": "FadeOut", "type": "trigger"}],
  "default_state": "Hidden",
  "states": [
    {"name": "Hidden", "clip": null,
     "values": [{"path": "Panel", "property": "alpha", "curve": {"keys": [{"time": 0, "value": 0}]}}]},
    {"name": "FadeIn", "length": 0.5, "loop": false, "values": [
      {"path": "Panel", "property": "alpha",
       "curve": {"keys": [{"time": 0, "value": 0, "out_tangent": 1}, {"time": 1, "value": 1, "in_tangent": 1}]}},
      {"path": "Panel", "property": "anchored_y",
       "curve": {"keys": [{"time": 0, "value": -100, "out_tangent": 100}, {"time": 1, "value": 0, "in_tangent": 100}]}}]},
    {"name": "FadeOut", "length": 0.5, "loop": false, "values": [
      {"path": "Panel", "property": "alpha",
       "curve": {"keys": [{"time": 0, "value": 1, "out_tangent": -1}, {"time": 1, "value": 0, "in_tangent": -1}]}}]}
  ],
  "any_state_transitions": [
    {"to": "FadeIn", "duration": 0, "conditions": [{"parameter": "FadeIn"}]},
    {"to": "FadeOut", "duration": 0.2, "conditions": [{"parameter": "FadeOut"}]}
  ]})";

// The world is declared first because the nodes come from it; it is also destroyed last. The panel
// carries both components that the tracks write, while the label has no track and so shows the
// effect of skeleton posing alone.
struct Overlay {
  engine::World world;
  engine::Node* root = world.create_dormant_node("Overlay");
  engine::Node* panel = world.create_node("Panel", root);
  engine::Node* label = world.create_node("Label", root);
  engine::UiGroup* group = panel->add_component<engine::UiGroup>();
  engine::UiRect* rect = panel->add_component<engine::UiRect>();
  engine::Animator* animator = nullptr;

  explicit Overlay(bool pose_skeleton) {
    // The root is still dormant here, so the pose flag is set before the animator wakes. The graph
    // follows after the wake.
    animator = root->add_component<engine::Animator>();
    animator->set_pose_skeleton(pose_skeleton);
    world.wake(root);
    animator->set_controller(engine::AnimationGraph::parse(kFade, "Fade"));
  }
  void frame(double dt) { world.step_frame(dt); }
};

TEST(AnimatorValueTracks, FadeCurvesWriteAlphaAndPositionOverTheStateTimeAndCrossFade) {
  Overlay o(false);
  // Starts from a visible value, so the 0 read after the frame has to come from Hidden's track.
  o.group->set_alpha(0.7f);
  o.frame(0.1);
  EXPECT_FLOAT_EQ(o.group->alpha(), 0.0f) << "the default state's track holds the panel hidden";

  o.animator->set_trigger("FadeIn");
  o.frame(0.0);  // the switch: FadeIn at its start
  EXPECT_FLOAT_EQ(o.group->alpha(), 0.0f);
  EXPECT_FLOAT_EQ(o.rect->anchored_position().y, -100.0f);
  // 0.25 s of a 0.5 s state is normalised time 0.5: alpha is 0.5 and y is -100 + 100 * 0.5 = -50.
  o.frame(0.25);
  EXPECT_NEAR(o.group->alpha(), 0.5f, 1e-5f);
  EXPECT_NEAR(o.rect->anchored_position().y, -50.0f, 1e-3f);
  o.frame(0.25);
  o.frame(0.25);
  EXPECT_NEAR(o.group->alpha(), 1.0f, 1e-5f) << "a clip that does not loop holds its last value";
  EXPECT_NEAR(o.rect->anchored_position().y, 0.0f, 1e-3f);

  // FadeOut fades across 0.2 s: half-way the panel is half between FadeIn's 1 and FadeOut's 0.8.
  o.animator->set_trigger("FadeOut");
  o.frame(0.0);
  EXPECT_NEAR(o.group->alpha(), 1.0f, 1e-5f);
  o.frame(0.1);
  EXPECT_NEAR(o.group->alpha(), 0.9f, 1e-4f);
  // At 0.2 s the cross-fade is over and FadeOut counts alone. It is 0.2 / 0.5 = 0.4 through, so
  // alpha is 1 - 0.4 = 0.6.
  o.frame(0.1);
  EXPECT_FALSE(o.animator->in_transition());
  EXPECT_NEAR(o.group->alpha(), 0.6f, 1e-4f);
  o.frame(0.5);
  EXPECT_NEAR(o.group->alpha(), 0.0f, 1e-5f);
}

TEST(AnimatorValueTracks, AnInterfaceAnimatorLeavesTheNodesBelowItWhereCodePutThem) {
  for (bool pose : {true, false}) {
    SCOPED_TRACE(pose ? "posing a skeleton" : "no skeleton");
    Overlay o(pose);
    // This frame runs before the label moves, so the new position is a change made after the
    // animator has started.
    o.frame(0.0);
    o.label->transform().set_local_position({40.0f, 12.0f, 0.0f});
    o.frame(0.1);
    const bool moved_back = o.label->transform().local_position().x != 40.0f;
    EXPECT_EQ(moved_back, pose);
  }
}

TEST(AnimatorValueTracks, ATargetWithoutItsComponentIsReportedAndSkipped) {
  engine::LogCapture log;
  engine::World world;
  engine::Node* root = world.create_node("Overlay");
  world.create_node("Panel", root);  // no UiGroup, no UiRect
  auto* animator = root->add_component<engine::Animator>();
  animator->set_controller(engine::AnimationGraph::parse(kFade, "Fade"));
  animator->set_trigger("FadeIn");
  world.step_frame(0.1);
  // The second frame runs with the targets still absent; the state machine must reach and stay in
  // FadeIn all the same.
  world.step_frame(0.1);
  EXPECT_TRUE(log.contains("'Panel' has no UiGroup for its alpha track")) << "warned";
  EXPECT_TRUE(log.contains("'Panel' has no UiRect for its anchored_y track"));
  EXPECT_TRUE(animator->current_state().is_name("FadeIn"));
}

}  // namespace
