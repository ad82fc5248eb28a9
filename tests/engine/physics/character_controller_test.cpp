// The kinematic character controller: free moves, stops at walls and floors with its skin kept,
// sliding along what it meets, and its own colliders never in its way.

#include <gtest/gtest.h>

#include "engine/physics/character_controller.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"

namespace {

using engine::Vec3;

engine::Node* Box(engine::World& w, const char* name, Vec3 position, Vec3 size) {
  engine::Node* n = w.create_node(name);
  n->transform().set_position(position);
  n->add_component<engine::BoxCollider>()->set_size(size);
  return n;
}

struct Scene {
  engine::World w;
  engine::CharacterController* cc = nullptr;
  Scene() {
    Box(w, "Floor", {0, -0.5f, 0}, {100, 1, 100});            // top at y = 0
    Box(w, "Wall", {0, 1.5f, 5.5f}, {100, 3, 1});            // face at z = 5
    Box(w, "Ceiling", {0, 4.5f, -20}, {10, 1, 10});          // underside at y = 4, over z -25..-15
    engine::Node* n = w.create_node("Character");
    n->transform().set_position({0, 0.1f, 0});
    cc = n->add_component<engine::CharacterController>();  // capsule: radius 0.5, height 2, centre 1 up
    // The character's own collider sits inside its capsule and must not stop it.
    n->add_component<engine::SphereCollider>();
    w.step_frame(0.02);
  }
  Vec3 pos() const { return cc->transform().position(); }
};

TEST(CharacterController, FallsOntoTheFloorKeepingItsSkinAndCountsAsGrounded) {
  Scene s;
  EXPECT_FALSE(s.cc->is_grounded());
  const std::uint8_t touched = s.cc->move({0, -1, 0});
  EXPECT_EQ(touched, engine::CharacterController::kTouchedBelow);
  EXPECT_TRUE(s.cc->is_grounded());
  EXPECT_NEAR(s.pos().y, s.cc->skin_width, 1e-3f);
  // A move in the air clears the ground flag.
  s.cc->move({0, 0.5f, 0});
  EXPECT_FALSE(s.cc->is_grounded());
  EXPECT_NEAR(s.pos().y, s.cc->skin_width + 0.5f, 1e-3f);
}

TEST(CharacterController, StopsAtAWallAndSlidesAlongIt) {
  Scene s;
  s.cc->move({0, -1, 0});
  // Straight at the wall: stops with the capsule's radius and skin short of its face.
  EXPECT_EQ(s.cc->move({0, 0, 10}), engine::CharacterController::kTouchedSides);
  EXPECT_NEAR(s.pos().z, 5.0f - 0.5f - s.cc->skin_width, 0.01f);
  // At 45 degrees into it: the part across the wall is kept.
  const float x0 = s.pos().x;
  s.cc->move({3, 0, 3});
  EXPECT_NEAR(s.pos().x, x0 + 3.0f, 1e-3f);
  EXPECT_NEAR(s.pos().z, 5.0f - 0.5f - s.cc->skin_width, 0.01f);
  // Walking along the floor does not touch it: the skin keeps the sweep clear.
  EXPECT_EQ(s.cc->move({-4, 0, -4}), engine::CharacterController::kTouchedNone);
}

TEST(CharacterController, BumpsItsHeadOnACeiling) {
  Scene s;
  s.cc->move({0, -1, 0});
  s.cc->move({0, 0, -20});
  EXPECT_EQ(s.cc->move({0, 5, 0}), engine::CharacterController::kTouchedAbove);
  EXPECT_NEAR(s.pos().y + 2.0f, 4.0f - s.cc->skin_width, 1e-3f) << "the capsule's top stays under the ceiling";
}

TEST(CharacterController, IgnoresNonFiniteMovesAndLayersItDoesNotCollideWith) {
  Scene s;
  const Vec3 before = s.pos();
  s.cc->move({engine::kInfinity, 0, 0});
  EXPECT_EQ(s.pos(), before);
  s.cc->collide_layers = 0;
  s.cc->move({0, -1, 0});
  EXPECT_NEAR(s.pos().y, before.y - 1.0f, 1e-5f) << "with no layers it passes through the floor";
}

}  // namespace
