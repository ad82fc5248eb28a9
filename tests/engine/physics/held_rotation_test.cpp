// Bodies whose rotation is held about some world axes (upright animals): the held axes stay still
// under off-centre contacts and torques, and a packed crowd of long, turned bodies stays calm
// instead of flinging its members away.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/random.hpp"
#include "engine/physics/bullet_glue.hpp"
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

// The held-axes inverse inertia of two free axes is decomposed in closed form; it must give the very
// floats of the general Jacobi sweep (so the physics does not change) on every plane, including
// blocks that are diagonal already and nearly diagonal ones.
TEST(HeldRotation, TwoFreeAxesDecomposeAsTheGeneralSweepDoes) {
  struct Plane {
    int a, b;
  };
  const Plane planes[] = {{0, 1}, {0, 2}, {1, 2}};
  Random random(11);
  for (const Plane& plane : planes) {
    for (int i = 0; i < 300; ++i) {
      const btScalar da = random.range(1e-4f, 2.0f), db = random.range(1e-4f, 2.0f);
      // Off-diagonal from zero through tiny to as large as positive-definiteness allows.
      const int kind = i % 3;
      btScalar o = kind == 0 ? 0.0f : kind == 1 ? random.range(-1e-12f, 1e-12f) : random.range(-0.99f, 0.99f);
      o *= kind == 2 ? std::sqrt(da * db) : 1.0f;
      btMatrix3x3 m(0, 0, 0, 0, 0, 0, 0, 0, 0);
      m[plane.a][plane.a] = da;
      m[plane.b][plane.b] = db;
      m[plane.a][plane.b] = m[plane.b][plane.a] = o;
      btMatrix3x3 want_axes;
      btMatrix3x3 want_values = m;
      want_values.diagonalize(want_axes, btScalar(1e-9), 32);

      btMatrix3x3 axes;
      btVector3 values;
      HeldRigidBody::principal_2x2(plane.a, plane.b, da, db, o, axes, values);
      for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(values[r], want_values[r][r]) << plane.a << plane.b << " case " << i;
        for (int c = 0; c < 3; ++c) EXPECT_EQ(axes[r][c], want_axes[r][c]) << plane.a << plane.b << " case " << i;
      }
      // And it is a decomposition: axes * values * axes^T gives the block back.
      const btMatrix3x3 back = axes.scaled(values) * axes.transpose();
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(back[r][c], m[r][c], 1e-5f);
    }
  }
}

}  // namespace
}  // namespace physics_test
