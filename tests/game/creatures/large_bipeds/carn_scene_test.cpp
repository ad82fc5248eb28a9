/*
 * Puts the hand-built skeleton into a physical world with ground, a camera manager, a body and an
 * animator, then steps it frame by frame. The tests force an animation state or change a field on
 * the animal, and read the outcome from the body's motion or the animator's parameters.
 */
#include <gtest/gtest.h>

#include "engine/physics/body.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/layers.hpp"
#include "engine/render/camera.hpp"
#include "engine/terrain/terrain.hpp"
#include "game/creatures/core/manager.hpp"
#include "tests/game/creatures/large_bipeds/carn_fixture.hpp"

namespace {

// Flat terrain, the main camera with the scene settings, and one Carnotaurus standing on the ground.
struct CarnScene : zevo_test::CarnFixture {
  Manager* manager = nullptr;
  engine::Body* body = nullptr;
  engine::Animator* animator = nullptr;

  // The base is told not to wake the animal, because its body, animator and flags are attached
  // here first; the wake at the end starts it with all of them.
  CarnScene() : BasicCarnFixture("", 2, /*wake=*/false) {
    engine::Node* t = world.create_node("Terrain");
    t->set_layer(engine::kLayerWalk);
    t->transform().set_position({-100.0f, 0.0f, -100.0f});
    auto* terrain = t->add_component<engine::Terrain>();
    terrain->set_size({200.0f, 100.0f, 200.0f});
    terrain->set_resolution(65);
    t->add_component<engine::TerrainCollider>();
    engine::Node* cam = world.create_node("Main Camera");
    cam->set_tag(engine::Camera::kMainCameraTag);
    cam->add_component<engine::Camera>();
    manager = cam->add_component<Manager>();
    manager->RealtimeGame = true;
    manager->WaterAlt = -1000.0f;

    body = root->add_component<engine::Body>();
    body->set_use_gravity(false);
    auto* ball = root->add_component<engine::SphereCollider>();
    // Centre 1 up with radius 1 puts the bottom of the ball at the animal's origin, level with the
    // ground.
    ball->set_center({0.0f, 1.0f, 0.0f});
    ball->set_radius(1.0f);
    animator = root->add_component<engine::Animator>();
    animator->set_controller(controller);
    carn->body = body;
    carn->anm = animator;
    carn->IsAlwaysVisible = true;
    carn->UseAI = true;
    world.wake(root);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.step_frame(0.02);
  }
};

}  // namespace

TEST(CarnPhysicsStep, RunStatePushesForwardAtASteadySpeed) {
  CarnScene s;
  s.animator->play("Carn|Run");
  // 3 seconds to reach a settled speed before the first reading. The graph has no transitions, so
  // the Run state is not left in the meantime.
  s.Frames(150);
  ASSERT_TRUE(s.carn->IsActive);
  const engine::Vec3 p0 = s.carn->transform().position();
  const engine::Vec3 f0 = s.carn->transform().forward();
  const float v0 = s.body->velocity().length();
  s.Frames(50);
  const float v1 = s.body->velocity().length();
  const engine::Vec3 moved = s.carn->transform().position() - p0;
  // Guards the next check, which a body at rest would pass with 0 against 0. The tolerance scales
  // with the speed: 10 allows 9.5 to 10.5.
  EXPECT_GT(v0, 1.0f);
  EXPECT_NEAR(v1, v0, 0.05f * v0);
  EXPECT_GT(engine::dot(moved, f0), 0.0f);
}

TEST(CarnPhysicsStep, InactiveAnimalSleepsAndDeadOneIsStill) {
  CarnScene s;
  s.Frames(5);
  s.carn->AnimSpeed = 0.0f;
  s.Frames(2);
  EXPECT_TRUE(s.body->is_sleeping());

  CarnScene d;
  d.carn->Health = -5.0f;  // hazards can leave health below 0
  d.Frames(3);
  EXPECT_EQ(d.animator->get_int("Move"), 0);
  EXPECT_EQ(d.animator->get_int("Idle"), -1);
  EXPECT_FALSE(d.animator->get_bool("Attack"));
}
