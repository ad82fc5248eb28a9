// The pose: the rest pose comes back every frame so bends made after animation never pile up,
// procedural bone turns, rebinding, and culling by renderer visibility.

#include <gtest/gtest.h>

#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/animation/curve.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/renderer.hpp"
#include "tests/support/animation_rig.hpp"

namespace {

using engine::Quat;
using engine::Vec3;
using zevo_test::AnimatedRig;

// Bends the neck in its own axes after the pose, as the species frames do.
class Bender : public engine::Component {
  ZEVO_COMPONENT(Bender, engine::Component)
  engine::Node* bone = nullptr;
  Quat bend = Quat::euler(0.0f, 0.0f, 25.0f) * Quat::euler(-10.0f, 0.0f, 0.0f);
  void on_after_animation() override {
    engine::Transform& t = bone->transform();
    t.set_rotation(t.rotation() * bend);
  }
};

// Reads the bone in the physics steps, which come before the next pose.
class StepReader : public engine::Component {
  ZEVO_COMPONENT(StepReader, engine::Component)
  engine::Node* bone = nullptr;
  std::vector<Quat> seen;
  void on_fixed_step() override { seen.push_back(bone->transform().rotation()); }
};

TEST(AnimatorPose, ABendAfterAnimationOnThreeFramesIsOneBendNotThree) {
  AnimatedRig rig;
  const Quat rest_world = rig.neck->transform().rotation();
  const Quat rest_local = rig.neck->transform().local_rotation();
  const Vec3 rest_jaw = rig.jaw->transform().position();
  auto* bender = rig.root->add_component<Bender>();
  bender->bone = rig.neck;
  auto* reader = rig.root->add_component<StepReader>();
  reader->bone = rig.neck;

  rig.frames(3);
  const Quat once = rest_world * bender->bend;
  const Quat thrice = rest_world * bender->bend * bender->bend * bender->bend;
  EXPECT_TRUE(engine::near(rig.neck->transform().rotation(), once, 1e-5f)) << rig.neck->transform().rotation();
  EXPECT_FALSE(engine::near(rig.neck->transform().rotation(), thrice, 1e-3f));
  // The bent pose holds into the next physics steps; the first frame's steps saw the rest pose.
  ASSERT_GE(reader->seen.size(), 3u);
  EXPECT_TRUE(engine::near(reader->seen.front(), rest_world, 1e-5f));
  EXPECT_TRUE(engine::near(reader->seen.back(), once, 1e-5f));

  // Without the bend the next pose is the rest pose again, children included.
  rig.world.destroy(bender);
  rig.frames(2);
  EXPECT_TRUE(engine::near(rig.neck->transform().local_rotation(), rest_local, 1e-6f));
  EXPECT_TRUE(engine::near(rig.jaw->transform().position(), rest_jaw, 1e-5f));
}

TEST(AnimatorPose, ProceduralBoneTurnsFollowTheStateTimeAndRebindKeepsTheRest) {
  auto controller = engine::AnimationGraph::parse(std::string_view(R"({
    "states": [{"name": "P|Nod", "length": 1.0, "bones": [
      {"bone": "Spine0/Neck0", "axis": [1, 0, 0], "degrees": {"keys": [
        {"time": 0, "value": 0, "out_tangent": 90}, {"time": 1, "value": 90, "in_tangent": 90}]}}]}]})"),
                                                     "Nod");
  AnimatedRig rig(controller);
  const Quat rest = rig.neck->transform().local_rotation();
  rig.animator->play("P|Nod", 2.5f);  // half-way through the third loop
  for (int i = 0; i < 3; ++i) {
    rig.world.step_frame(0.0);
    EXPECT_TRUE(engine::near(rig.neck->transform().local_rotation(), rest * Quat::angle_axis(45.0f, Vec3::right()),
                             1e-5f));
  }
  // A bone added later joins at rebind; the bent neck keeps its recorded rest pose.
  engine::Node* tongue = rig.world.create_node("Tongue", rig.jaw);
  tongue->transform().set_local_position({0.0f, 0.0f, 0.1f});
  rig.animator->rebind();
  EXPECT_EQ(rig.animator->skeleton().find("Spine0/Neck0/Head/Jaw/Tongue"), rig.animator->skeleton().bone_count() - 1);
  EXPECT_TRUE(engine::near(rig.animator->skeleton().rest_pose(rig.animator->skeleton().find("Spine0/Neck0")).rotation,
                           rest, 1e-6f));
  tongue->transform().set_local_position({5.0f, 0.0f, 0.0f});
  rig.world.step_frame(0.0);
  EXPECT_TRUE(engine::near(tongue->transform().local_position(), Vec3{0.0f, 0.0f, 0.1f}));
}

TEST(AnimatorCulling, CullCompletelyStopsWhileNoRendererIsVisibleAndResumesWhenOneIsSeen) {
  AnimatedRig rig;
  auto* body = rig.spine->add_component<engine::SkinnedMeshDrawer>();
  body->set_local_bounds({Vec3::zero(), Vec3::one()});
  rig.animator->rebind();
  ASSERT_EQ(rig.animator->renderer_count(), 1);
  engine::Node* cam = rig.world.create_node("Camera");
  cam->set_tag(engine::Camera::kMainCameraTag);
  cam->transform().set_position({0.0f, 1.0f, -10.0f});
  cam->add_component<engine::Camera>();
  rig.animator->set_culling_mode(engine::CullingMode::CullCompletely);

  rig.frames(2);  // the first frame has no visibility yet; the render marks the body seen
  const float seen_from = rig.state().normalized_time;
  rig.frames(9);
  EXPECT_NEAR(rig.state().normalized_time, seen_from + 9 / 45.0f, 2e-4f);
  EXPECT_FALSE(rig.animator->culled());

  cam->transform().set_rotation(Quat::euler(0.0f, 180.0f, 0.0f));  // looks away
  rig.frames(1);  // this frame still animates on the last render's visibility
  ASSERT_FALSE(body->is_visible());
  const float held = rig.state().normalized_time;
  rig.animator->set_int("Move", 1);
  rig.frames(20);
  EXPECT_TRUE(rig.animator->culled());
  EXPECT_FLOAT_EQ(rig.state().normalized_time, held);
  EXPECT_FALSE(rig.animator->in_transition()) << "transitions were evaluated while culled";

  cam->transform().set_rotation(Quat::identity());
  rig.frames(1);  // seen again in this frame's render
  EXPECT_TRUE(body->is_visible());
  rig.frames(1);
  EXPECT_FALSE(rig.animator->culled());
  EXPECT_TRUE(rig.animator->in_transition());

  // Always-animate ignores visibility.
  cam->transform().set_rotation(Quat::euler(0.0f, 180.0f, 0.0f));
  rig.animator->set_culling_mode(engine::CullingMode::AlwaysAnimate);
  rig.frames(3);
  const float t = rig.state().normalized_time;
  rig.frames(3);
  EXPECT_GT(rig.state().normalized_time, t);
}

TEST(Curves, HermiteSegmentsTangentsStepsAndWraps) {
  engine::Curve line = engine::Curve::linear(0.0f, 2.0f, 2.0f, 6.0f);
  engine::Curve ease = engine::Curve::ease_in_out(0.0f, 0.0f, 1.0f, 1.0f);
  engine::Curve step({{0.0f, 1.0f, 0.0f, engine::kInfinity}, {1.0f, 5.0f, 0.0f, 0.0f}});
  engine::Curve wave;
  wave.add_key(1.0f, 1.0f);
  wave.add_key(0.0f, 0.0f);
  wave.add_key(2.0f, 4.0f);
  wave.smooth_tangents();
  wave.post_wrap = engine::CurveWrap::Loop;
  engine::Curve bounce = engine::Curve::linear(0.0f, 0.0f, 1.0f, 1.0f);
  bounce.post_wrap = engine::CurveWrap::PingPong;
  struct Case {
    const engine::Curve* curve;
    float t;
    float value;
  };
  const std::vector<Case> cases = {
      {&line, -1.0f, 2.0f}, {&line, 0.5f, 3.0f},  {&line, 1.0f, 4.0f},  {&line, 3.0f, 6.0f},
      {&ease, 0.25f, 0.15625f}, {&ease, 0.5f, 0.5f}, {&ease, 0.75f, 0.84375f},
      {&step, 0.99f, 1.0f}, {&step, 1.0f, 5.0f},
      {&wave, 1.0f, 1.0f}, {&wave, 0.5f, 0.25f}, {&wave, 2.5f, 0.25f},  // looped
      {&bounce, 1.25f, 0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_NEAR(c.curve->evaluate(c.t), c.value, 1e-5f);
  }
  EXPECT_EQ(wave.keys.size(), 3u);
  EXPECT_TRUE(wave.is_ordered());
  EXPECT_FLOAT_EQ(engine::Curve().evaluate(3.0f), 0.0f);
  EXPECT_FLOAT_EQ(engine::Curve::constant(7.0f).evaluate(-3.0f), 7.0f);
}

}  // namespace
