// Contact friction per body: a pushed sphere rolls on a rough body and slides without turning on a
// frictionless one (how animals keep their body upright while their own code holds them on the ground).

#include <gtest/gtest.h>

#include "tests/engine/physics/physics_fixtures.hpp"

namespace physics_test {
namespace {

float turned_degrees(float friction) {
  World w;
  box_node(w, "Ground", {0.0f, -0.5f, 0.0f}, {200.0f, 1.0f, 200.0f});
  Node* ball = sphere_node(w, "Ball", {0.0f, 1.0f, 0.0f}, 1.0f);
  Body* b = ball->add_component<Body>();
  b->set_angular_damping(0.0f);
  b->set_friction(friction);
  for (int i = 0; i < 100; ++i) {
    b->add_force({0.0f, 0.0f, 5.0f}, PushMode::Acceleration);
    step(w);
  }
  EXPECT_GT(ball->transform().position().z, 5.0f) << "the push moves the ball either way";
  return engine::angle(ball->transform().rotation(), engine::Quat::identity());
}

TEST(BodyFriction, FrictionlessBodySlidesWithoutTurning) {
  EXPECT_GT(turned_degrees(0.6f), 30.0f);
  EXPECT_LT(turned_degrees(0.0f), 0.5f);
}

TEST(BodyFriction, RejectsBadValuesAndIsAContentField) {
  engine::LogCapture capture;
  World w;
  Body* b = free_body(sphere_node(w, "Ball", {0.0f, 0.0f, 0.0f}, 1.0f));
  b->set_friction(-1.0f);
  b->set_friction(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(b->friction(), 0.6f);
  EXPECT_EQ(capture.count(engine::LogLevel::Warning), 2u);
  EXPECT_TRUE(engine::type_of<Body>().locate(b, "friction"));
}

}  // namespace
}  // namespace physics_test
