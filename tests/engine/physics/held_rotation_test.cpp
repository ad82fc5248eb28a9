// Bodies whose rotation is held about some world axes (upright animals): the held axes stay still
// under off-centre contacts and torques, and a packed crowd of long, turned bodies stays calm
// instead of flinging its members away.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/random.hpp"
#include "tests/engine/physics/physics_fixtures.hpp"

namespace physics_test {
namespace {

// A long body (inertia far from uniform) turned about the vertical, so its inertia is not diagonal
// in world axes.
Body* long_body(World& w, const std::string& name, Vec3 at, float yaw_degrees, float mass) {
  Node* n = box_node(w, name, at, {1.0f, 1.5f, 6.0f});
  n->transform().set_rotation(Quat::euler(0.0f, yaw_degrees, 0.0f));
  Body* b = free_body(n, mass);
  b->set_friction(0.0f);
  b->set_constraints(kFreezeRotationZ);
  return b;
}

TEST(HeldRotation, HeldAxisStaysStillUnderTorquesAndOffCentreContacts) {
  World world;
  Body* b = long_body(world, "held", {0, 0, 0}, 35.0f, 400.0f);
  b->add_torque({300.0f, 300.0f, 300.0f}, PushMode::Impulse);
  step(world);
  EXPECT_EQ(b->angular_velocity().z, 0.0f);
  EXPECT_NE(b->angular_velocity().x, 0.0f);
  EXPECT_NE(b->angular_velocity().y, 0.0f);

  // A ball striking the far end from the side.
  Body* ball = free_body(sphere_node(world, "ball", {3.0f, 0.0f, 2.0f}, 0.5f), 50.0f);
  b->set_angular_velocity(Vec3::zero());
  ball->set_velocity({-8.0f, 0.0f, 0.0f});
  step(world, 30);
  EXPECT_EQ(b->angular_velocity().z, 0.0f);
  EXPECT_GT(std::abs(b->angular_velocity().y), 0.01f) << "the strike turns it about the free vertical";
}

TEST(HeldRotation, PackedCrowdOfTurnedLongBodiesStaysCalm) {
  World world;
  box_node(world, "Ground", {0.0f, -1.0f, 0.0f}, {400.0f, 1.0f, 400.0f});
  Random random(7);
  std::vector<Body*> crowd;
  for (int i = 0; i < 60; ++i) {
    const Vec3 at{random.range(-6.0f, 6.0f), random.range(0.3f, 1.5f), random.range(-6.0f, 6.0f)};
    crowd.push_back(long_body(world, "b" + std::to_string(i), at, random.range(0.0f, 360.0f),
                              random.range(150.0f, 1300.0f)));
    crowd.back()->set_use_gravity(true);
    crowd.back()->set_max_depenetration_velocity(5.0f);
  }
  PhysicsWorld::of(world).set_gravity({0.0f, -9.81f, 0.0f});
  float fastest = 0.0f;
  for (int s = 0; s < 300; ++s) {
    for (Body* b : crowd) {
      // Every member walks toward the middle, as a herd gathering does.
      const Vec3 p = b->transform().position();
      b->add_force(Vec3{-p.x, 0.0f, -p.z} * 2.0f, PushMode::Acceleration);
    }
    step(world);
    for (Body* b : crowd) {
      fastest = std::max(fastest, b->velocity().length());
      ASSERT_EQ(b->angular_velocity().z, 0.0f);
    }
  }
  EXPECT_LT(fastest, 30.0f);
}

}  // namespace
}  // namespace physics_test
