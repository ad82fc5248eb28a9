// The damping law, the four force modes, velocity writes, constraints, gravity, sleep and bad input.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.hpp"
#include "tests/engine/physics/physics_fixtures.hpp"

namespace {

using namespace physics_test;

// Checks how a body's velocity and position follow from what is asked of it. Each test builds its
// own world, gives a body forces, velocities or node writes, advances whole fixed steps and
// compares the result with arithmetic done by hand. Requests are made before a step or from a
// script callback inside it, and their effect on motion is read after the step. The expected
// values are built from kDt, so it has to equal the world's fixed step or the timed checks fail.
constexpr float kDt = 0.02f;

struct ForceCase {
  PushMode mode;
  // A rate per second: each step keeps 1 - damping * dt of the velocity, so 4 keeps 0.92.
  float damping;
  int steps;
};

// v after `steps` steps of: damp, then add the mode's change (value 3 along x each step, mass 2).
double expected_speed(const ForceCase& c) {
  const double mass = 2.0, value = 3.0, dt = kDt;
  double per_step = 0.0;
  // Force and Impulse divide by mass, while Force and Acceleration scale by the step time. With
  // these values one step adds 0.03, 0.06, 1.5 or 3.
  switch (c.mode) {
    case PushMode::Force:
      per_step = value / mass * dt;
      break;
    case PushMode::Acceleration:
      per_step = value * dt;
      break;
    case PushMode::Impulse:
      per_step = value / mass;
      break;
    case PushMode::VelocityStep:
      per_step = value;
      break;
  }
  double v = 0.0;
  // Damping acts on the old velocity only, so the first step gives per_step whatever the damping.
  // Two Impulse steps at damping 4 give 1.5 * 0.92 + 1.5 = 2.88. The clamp stops a large damping
  // from reversing the motion.
  for (int i = 0; i < c.steps; ++i) v = v * std::max(0.0, 1.0 - c.damping * dt) + per_step;
  return v;
}

TEST(BodyForces, EveryModeMatchesTheDampingLawAfterOneAndTenSteps) {
  std::vector<ForceCase> cases;
  for (PushMode mode : {PushMode::Force, PushMode::Acceleration, PushMode::Impulse, PushMode::VelocityStep}) {
    for (float damping : {0.0f, 1.0f, 4.0f}) {
      // One step isolates the mode's own change; ten steps let the damping show.
      for (int steps : {1, 10}) cases.push_back({mode, damping, steps});
    }
  }
  for (const ForceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << " damping " << c.damping << " steps "
                                    << c.steps);
    World world;
    Node* n = box_node(world, "box", {0, 0, 0}, {1, 1, 1});
    Body* body = free_body(n, 2.0f);
    body->set_linear_damping(c.damping);
    auto* script = n->add_component<StepScript>();
    // The force is added again in every step because the expected law adds per_step each time.
    script->each_step = [&] { body->add_force({3.0f, 0.0f, 0.0f}, c.mode); };
    step(world, c.steps);
    const double v = expected_speed(c);
    // The tolerance is absolute up to a speed of 1 and relative above it, since float error grows
    // with the value.
    EXPECT_NEAR(body->velocity().x, v, 1e-5 * std::max(1.0, v));
    EXPECT_EQ(body->velocity().y, 0.0f);
    // The body advanced with the new velocity (semi-implicit: the last step moves it by v * dt).
    EXPECT_GT(n->transform().position().x, 0.0f);
  }
}

TEST(BodyForces, ConstantAccelerationSettlesAtAccelerationOverDamping) {
  for (float damping : {1.0f, 4.0f}) {
    SCOPED_TRACE(damping);
    World world;
    Node* n = sphere_node(world, "s", {0, 0, 0}, 0.5f);
    Body* body = free_body(n, 5.0f);
    body->set_linear_damping(damping);
    n->add_component<StepScript>()->each_step = [&] { body->add_force({0, 0, 8.0f}, PushMode::Acceleration); };
    // Speed settles where damping removes what the push adds, v * damping * dt = a * dt, so v = a
    // / damping: 8 and 2 here, whatever the mass. 1500 steps are 30 seconds, long enough even at
    // damping 1.
    step(world, 1500);
    const float terminal = 8.0f / damping;
    EXPECT_NEAR(body->velocity().z, terminal, 0.005f * terminal);
  }
}

TEST(BodyForces, VelocityWriteKeepsTheForcesOfItsStep) {
  // Both call orders must end at the same velocity: a write replaces the old -7 but must not drop
  // a force added earlier in the same step. The result is 2 * 0.98 - 0.4 = 1.56.
  for (bool write_first : {false, true}) {
    SCOPED_TRACE(write_first);
    World world;
    Node* n = box_node(world, "b", {0, 0, 0}, {1, 1, 1});
    Body* body = free_body(n);
    body->set_linear_damping(1.0f);
    body->set_velocity({0, -7.0f, 0});
    step(world);
    n->add_component<StepScript>()->each_step = [&] {
      if (write_first) body->set_velocity({0, 2.0f, 0});
      body->add_force({0, -20.0f, 0}, PushMode::Acceleration);
      if (!write_first) body->set_velocity({0, 2.0f, 0});
    };
    step(world);
    // The written velocity, damped, plus the step's acceleration.
    EXPECT_NEAR(body->velocity().y, 2.0f * (1.0f - 1.0f * kDt) - 20.0f * kDt, 1e-5f);
  }
}

TEST(BodyForces, GravityIsAPerBodyAcceleration) {
  World world;
  PhysicsWorld::of(world).set_gravity({0, -10.0f, 0});
  Body* falling = free_body(box_node(world, "falls", {0, 0, 0}, {1, 1, 1}));
  falling->set_use_gravity(true);
  Body* floating = free_body(box_node(world, "floats", {5, 0, 0}, {1, 1, 1}));
  step(world, 3);
  // Three steps of -10 * 0.02 each, with no damping taken off.
  EXPECT_NEAR(falling->velocity().y, -0.6f, 1e-5f);
  EXPECT_EQ(floating->velocity(), Vec3::zero());
}

TEST(BodyForces, ConstraintFlagsFreezeTheirAxes) {
  struct Case {
    int flags;
    Vec3 moves;  // 1 where the linear velocity may change
    Vec3 turns;  // 1 where the angular velocity may change
  };
  // 126 is 122 with bit 4 added, and the only difference between their rows is that y movement is
  // frozen as well.
  const Case cases[] = {
      {kFreezeNone, {1, 1, 1}, {1, 1, 1}},
      {kFreezePositionX, {0, 1, 1}, {1, 1, 1}},
      {kFreezeRotationZ, {1, 1, 1}, {1, 1, 0}},
      {122, {0, 1, 0}, {0, 0, 0}},
      {126, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    World world;
    Node* n = box_node(world, "b", {0, 0, 0}, {1, 1, 1});
    Body* body = free_body(n);
    body->set_constraints(c.flags);
    // VelocityStep leaves mass and inertia out, so a component that stays at zero can only be a
    // frozen one.
    body->add_force({1, 1, 1}, PushMode::VelocityStep);
    body->add_torque({1, 1, 1}, PushMode::VelocityStep);
    step(world);
    const Vec3 v = body->velocity(), w = body->angular_velocity();
    for (int axis = 0; axis < 3; ++axis) {
      // Compares moved or not moved, not amounts: a frozen axis must be exactly zero.
      EXPECT_EQ(v[axis] != 0.0f, c.moves[axis] != 0.0f) << "linear axis " << axis;
      EXPECT_EQ(w[axis] != 0.0f, c.turns[axis] != 0.0f) << "angular axis " << axis;
    }
  }
}

TEST(BodyForces, TorqueTurnsByTheInverseInertia) {
  World world;
  Node* n = box_node(world, "b", {0, 0, 0}, {1, 2, 3});
  Body* body = free_body(n, 6.0f);
  // A solid box: I_y = m (x^2 + z^2) / 12 = 6 * (1 + 9) / 12 = 5.
  EXPECT_NEAR(body->inertia_tensor().y, 5.0f, 1e-4f);
  // An angular impulse of 10 over an inertia of 5 gives 2 about y.
  body->add_torque({0, 10.0f, 0}, PushMode::Impulse);
  step(world);
  EXPECT_NEAR(body->angular_velocity().y, 2.0f, 1e-4f);
}

TEST(BodyForces, SleepStopsTheBodyUntilAForceWakesIt) {
  World world;
  Node* n = box_node(world, "b", {0, 0, 0}, {1, 1, 1});
  Body* body = free_body(n);
  body->set_velocity({1, 0, 0});
  step(world);
  body->sleep();
  EXPECT_TRUE(body->is_sleeping());
  step(world, 5);
  EXPECT_TRUE(body->is_sleeping());
  // Sleeping discards the earlier velocity of 1 along x, so waking does not bring it back.
  EXPECT_EQ(body->velocity(), Vec3::zero());
  const Vec3 at = n->transform().position();
  body->add_force({0, 0, 2.0f}, PushMode::VelocityStep);
  // The force wakes the body at once, before any step has run.
  EXPECT_FALSE(body->is_sleeping());
  step(world);
  EXPECT_NEAR(body->velocity().z, 2.0f, 1e-6f);
  EXPECT_NEAR(n->transform().position().z, at.z + 2.0f * kDt, 1e-5f);
}

TEST(BodyForces, NonFiniteInputIsRejectedAndTheBodyKeepsItsState) {
  World world;
  Node* n = box_node(world, "b", {1, 2, 3}, {1, 1, 1});
  Body* body = free_body(n);
  body->set_velocity({0.5f, 0, 0});
  step(world);
  const Vec3 v = body->velocity();
  const Vec3 p = n->transform().position();
  // Capturing starts after the valid setup, so the count below covers only the bad calls.
  LogCapture log;
  const float nan = std::nanf("");
  body->add_force({nan, 0, 0});
  body->add_force({0, kInfinity, 0}, PushMode::VelocityStep);
  body->add_torque({0, 0, nan});
  body->set_velocity({nan, 0, 0});
  body->set_angular_velocity({0, kInfinity, 0});
  body->set_position({0, nan, 0});
  body->set_mass(nan);
  body->set_mass(-1.0f);
  body->set_linear_damping(kInfinity);
  // One warning for each of the nine calls above; the mass of -1 is finite but refused too.
  EXPECT_EQ(log.count(LogLevel::Warning), 9u);
  EXPECT_EQ(body->velocity(), v);
  EXPECT_EQ(body->mass(), 1.0f);
  // A NaN written straight to the node is refused at the next step and the node is put back.
  n->transform().set_position({nan, 0, 0});
  step(world);
  EXPECT_TRUE(log.contains("rejected"));
  EXPECT_TRUE(is_finite(n->transform().position()));
  // The body goes on from its own last position at 0.5, so x grows by 0.01 in this step.
  EXPECT_NEAR(n->transform().position().x, p.x + 0.5f * kDt, 1e-5f);
  EXPECT_NEAR(body->velocity().x, 0.5f, 1e-6f);
}

TEST(BodyForces, KinematicBodyIgnoresForcesAndFollowsItsNode) {
  World world;
  Node* n = box_node(world, "k", {0, 0, 0}, {1, 1, 1});
  Body* body = free_body(n);
  body->set_kinematic(true);
  // Even a direct velocity change must leave a kinematic body in place.
  body->add_force({100, 0, 0}, PushMode::VelocityStep);
  step(world);
  EXPECT_EQ(n->transform().position(), Vec3::zero());
  body->move_position({0.2f, 0, 0});
  step(world);
  EXPECT_NEAR(n->transform().position().x, 0.2f, 1e-6f);
  // 0.2 covered in 0.02 seconds is 10; dividing by so short a step magnifies float error, hence
  // the wider tolerance.
  EXPECT_NEAR(body->velocity().x, 0.2f / kDt, 1e-3f);  // derived from the move
}

}  // namespace
