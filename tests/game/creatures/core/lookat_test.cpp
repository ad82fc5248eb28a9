// Head and spine look-at: speed factor, hit reaction, avoidance, look target, aiming, idle glances,
// the follow mode of swimmers and flyers, and the template check of the look limits.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/collider.hpp"
#include "tests/game/creatures/core/rig_fixture.hpp"

namespace {

using engine::Quat;
using engine::Vec3;
using zevo_test::RigScene;
using IkType = Creature::IkType;

constexpr float kT = 0.5f;

void Step(Creature& c, int n = 1, bool canMoveHead = true, float maxX = 40.0f, float maxY = 20.0f, float t = kT) {
  for (int i = 0; i < n; ++i) c.RotateBone(IkType::None, maxX, maxY, canMoveHead, t);
}

TEST(LookAtHelpers, AngleFunctions) {
  EXPECT_EQ(Creature::Wrap(180.0f), 180.0f);
  EXPECT_EQ(Creature::Wrap(-180.0f), 180.0f);
  EXPECT_EQ(Creature::Wrap(270.0f), -90.0f);
  EXPECT_EQ(Creature::Wrap(-450.0f), -90.0f);
  EXPECT_EQ(Creature::Lerp(10.0f, 20.0f, 1.5f), 20.0f);
  EXPECT_EQ(Creature::AngleLerp(170.0f, -170.0f, 0.5f), 180.0f);
  // At most m the short way; b itself only once closer than m.
  EXPECT_EQ(Creature::AngleStep(170.0f, -170.0f, 5.0f), 175.0f);
  EXPECT_EQ(Creature::AngleStep(170.0f, -170.0f, 25.0f), -170.0f);
  EXPECT_EQ(Creature::AngleStep(0.0f, 370.0f, 10.0f), 10.0f);
  EXPECT_EQ(Creature::AngleStep(0.0f, 0.0f, 0.0f), 0.0f);
  EXPECT_EQ(Creature::Nearest(2.5f), 2.0f);
  EXPECT_EQ(Creature::Nearest(-3.5f), -4.0f);
}

TEST(LookAt, SpeedFactorFallsWithTheHeadingError) {
  struct Case {
    float lag, factor;
  };
  const Case cases[] = {{0, 1},   {90, 1.0f / 3.0f},   {-90, 1.0f / 3.0f},
                        {135, 0}, {180, -1.0f / 3.0f}, {270, 1.0f / 3.0f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.lag);
    RigScene s;
    Creature& c = *s.c;
    c.size = 2.0f;
    c.anm->set_speed(0.5f);
    s.Heading(10.0f, 10.0f + k.lag);
    Step(c);
    EXPECT_NEAR(c.speed, 2.0f * 0.5f * k.factor, 1e-5f);
    // An attack or a jump keeps the speed it had.
    c.speed = 7.0f;
    c.OnAttack = true;
    Step(c);
    c.OnAttack = false;
    c.OnJump = true;
    Step(c);
    EXPECT_EQ(c.speed, 7.0f);
  }
}

TEST(LookAt, HitReactionCountsDownOncePerStepAndCrouchesWalkers) {
  RigScene s;
  Creature& c = *s.c;
  c.CanWalk = true;
  c.Crouch_Max = 2.0f;
  c.lastHit = 50.0f;
  Step(c);
  // Crouched by half the largest depth, then eased toward 0 by t/10 in the same step.
  EXPECT_NEAR(c.crouch, 1.0f * (1.0f - kT / 10.0f), 1e-6f);
  Step(c, 48);
  EXPECT_EQ(c.lastHit, 1.0f);
  Step(c);
  EXPECT_EQ(c.lastHit, 0.0f);
  Step(c);
  EXPECT_EQ(c.lastHit, 0.0f);

  c.IsDead = true;
  c.crouch = 0.0f;
  c.lastHit = 25.0f;
  Step(c);
  EXPECT_EQ(c.crouch, 0.0f);
  EXPECT_EQ(c.lastHit, 24.0f);
}

TEST(LookAt, AStoppedAnimalKeepsEveryAngle) {
  RigScene s;
  Creature& c = *s.c;
  c.AnimSpeed = 0.0f;
  c.IsOnGround = true;
  c.lastHit = 10, c.crouch = 1, c.speed = 3, c.avoidDelta = 1, c.avoidAdd = 20;
  c.spineX = 4, c.spineY = 5, c.headX = 6, c.headY = 7, c.pitch = 8, c.roll = 9;
  c.BR1 = -3, c.alt1 = 30, c.FR1 = -2, c.alt3 = 30, c.rndX = 2, c.rndY = 1, c.loop = 0;
  c.lookTGT = {1, 2, 3};
  s.Heading(0.0f, 90.0f);
  s.MoveValue(1);
  for (IkType plan : {IkType::None, IkType::LgBiped, IkType::Quad}) c.RotateBone(plan, 60.0f, 20.0f, true, kT);
  c.RotateBone(IkType::LgBiped, 60.0f, 20.0f, false, kT);
  const float after[] = {c.lastHit, c.crouch, c.speed, c.avoidDelta, c.avoidAdd, c.spineX, c.spineY,
                         c.headX,   c.headY,  c.pitch, c.roll,       c.BR1,      c.FR1};
  const float before[] = {10, 1, 3, 1, 20, 4, 5, 6, 7, 8, 9, -3, -2};
  for (std::size_t i = 0; i < std::size(before); ++i) EXPECT_EQ(after[i], before[i]) << "field " << i;
  EXPECT_EQ(c.lookTGT, (Vec3{1, 2, 3}));
  EXPECT_EQ(c.rndX, 2);
}

TEST(LookAt, AvoidanceEasesTowardTheSideAskedAndGivesUpPastNinetyDegrees) {
  RigScene s;
  Creature& c = *s.c;
  c.loop = 1;
  c.avoidDelta = 1.0f;
  Step(c, 91, true, 40.0f, 0.0f, 1.0f);
  EXPECT_EQ(c.avoidAdd, 91.0f);
  EXPECT_EQ(c.avoidDelta, 1.0f);
  // Past 90 the request is dropped; that step already turns toward -135, the short way round.
  Step(c, 1, true, 40.0f, 0.0f, 1.0f);
  EXPECT_EQ(c.avoidDelta, 0.0f);
  EXPECT_EQ(c.avoidAdd, 92.0f);
  Step(c, 1, true, 40.0f, 0.0f, 1.0f);
  EXPECT_EQ(c.avoidAdd, 91.0f);

  c.avoidAdd = 0.0f;
  c.avoidDelta = -3.0f;
  Step(c, 2);
  EXPECT_EQ(c.avoidAdd, -1.0f);
}

TEST(LookAt, LookTargetFollowsTheBehaviour) {
  struct Case {
    const char* behavior;
    bool herbivore;
    int loop;
    enum { Target, Point, Zero, Kept } expect;
  };
  const Case cases[] = {
      {"Hunt", false, 0, Case::Target},   {"ToHunt", false, 3, Case::Target}, {"Battle", false, 0, Case::Target},
      {"Contest", true, 0, Case::Target}, {"Food", true, 0, Case::Point},     {"Food", false, 0, Case::Zero},
      {"ToFlee", false, 0, Case::Zero},   {"ToFlee", false, 3, Case::Kept},   {"ToFood", true, 3, Case::Kept},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.behavior << " loop " << k.loop);
    RigScene s;
    Creature& c = *s.c;
    engine::Node* prey = s.world.create_node("Prey");
    prey->transform().set_position({3, 0, 8});
    c.objTGT = prey;
    c.behavior = k.behavior;
    c.Herbivorous = k.herbivore;
    c.loop = k.loop;
    c.posTGT = {-4, 0, 6};
    c.lookTGT = {9, 9, 9};
    Step(c);
    const Vec3 expected = k.expect == Case::Target  ? Vec3{3, 0, 8}
                          : k.expect == Case::Point ? Vec3{-4, 0, 6}
                          : k.expect == Case::Zero  ? Vec3::zero()
                                                    : Vec3{9, 9, 9};
    EXPECT_EQ(c.lookTGT, expected);
  }

  // Without a target object a hunter keeps what the searches set until the vitals cycle clears it.
  RigScene s;
  Creature& c = *s.c;
  c.behavior = "Hunt";
  c.loop = 5;
  c.lookTGT = {1, 0, 1};
  Step(c);
  EXPECT_EQ(c.lookTGT, (Vec3{1, 0, 1}));
  c.loop = 0;
  Step(c);
  EXPECT_EQ(c.lookTGT, Vec3::zero());
}

// The target lies 30 degrees to the right of the body's heading and 15 degrees below the head.
TEST(LookAt, HeadAimsWithGainsSetByTheLimits) {
  struct Case {
    float yawMax, pitchMax, headX, headY;
  };
  const Case cases[] = {{45, 30, -10, -7.5f}, {90, 60, -30, -30}, {0, 0, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.yawMax);
    RigScene s;
    Creature& c = *s.c;
    c.Yaw_Max = k.yawMax;
    c.Pitch_Max = k.pitchMax;
    c.loop = 1;
    c.boxscale = {1, 1, 2};
    c.HeadPos = {0, 2, 1};
    c.lookTGT = c.HeadPos + Quat::euler(15.0f, 30.0f, 0.0f) * Vec3::forward() * 6.0f;
    Step(c);
    EXPECT_NEAR(c.headX, k.headX == 0 ? 0.0f : -kT, 1e-5f);  // at most t per step
    Step(c, 100);
    EXPECT_NEAR(c.headX, k.headX, 1e-3f);
    EXPECT_NEAR(c.headY, k.headY, 1e-3f);
  }
}

TEST(LookAt, AHuntedCreatureIsAimedAtByItsCentreOfMass) {
  for (const bool creature : {true, false}) {
    SCOPED_TRACE(creature ? "tagged Creature" : "untagged");
    RigScene s;
    Creature& c = *s.c;
    engine::Node* prey = s.world.create_node("Prey");
    prey->set_active(false);
    if (creature) prey->set_tag("Creature");
    prey->transform().set_position({0, 2, 10});
    prey->add_component<engine::Body>()->set_use_gravity(false);
    prey->add_component<engine::SphereCollider>()->set_center({5, 0, 0});
    prey->set_active(true);
    c.objTGT = prey;
    c.behavior = "Hunt";
    c.Yaw_Max = 90.0f;
    c.HeadPos = {0, 2, 0};
    Step(c, 200);
    // The centre of mass lies atan(5 / 10) to the right of the head; the root straight ahead.
    EXPECT_NEAR(c.headX, creature ? -26.56505f : 0.0f, 1e-3f);
  }
}

TEST(LookAt, TheSpineBendsTowardTheTurnAtMostTPerStep) {
  RigScene s;
  Creature& c = *s.c;
  s.Heading(0.0f, 180.0f);
  s.MoveValue(1);
  c.loop = 1;
  for (int i = 0; i < 64; ++i) c.RotateBone(IkType::LgBiped, 65.0f, 0.0f, true, kT);
  EXPECT_NEAR(c.spineX, 32.0f, 1e-4f);
  c.RotateBone(IkType::LgBiped, 65.0f, 0.0f, true, kT);
  EXPECT_NEAR(c.spineX, 32.5f, 1e-4f);
  c.RotateBone(IkType::LgBiped, 65.0f, 0.0f, true, kT);
  EXPECT_NEAR(c.spineX, 32.5f, 1e-4f);
  // Standing, the spine comes back by a tenth of the rate.
  s.MoveValue(0);
  c.RotateBone(IkType::LgBiped, 65.0f, 0.0f, true, kT);
  EXPECT_NEAR(c.spineX, 32.45f, 1e-4f);

  // A land animal keeps its roll only while running on the ground.
  c.roll = 10.0f;
  c.IsOnGround = true;
  s.MoveValue(2);
  Step(c);
  EXPECT_EQ(c.roll, 10.0f);
  s.MoveValue(1);
  Step(c);
  EXPECT_NEAR(c.roll, 10.0f * (1.0f - c.Ang_T), 1e-5f);
}

TEST(LookAt, IdleGlancesDrawWholeDegreesWithinHalfTheLimits) {
  RigScene s;
  Creature& c = *s.c;
  s.world.random().set_seed(7);
  c.Yaw_Max = 45.0f;
  c.Pitch_Max = 30.5f;
  c.loop = 0;
  int minX = 100, maxX = -100, minY = 100, maxY = -100;
  for (int i = 0; i < 3000; ++i) {
    // The head has reached its last target.
    c.headX = static_cast<float>(c.rndX);
    c.headY = static_cast<float>(c.rndY);
    const int lastX = c.rndX;
    Step(c);
    minX = std::min(minX, c.rndX), maxX = std::max(maxX, c.rndX);
    minY = std::min(minY, c.rndY), maxY = std::max(maxY, c.rndY);
    ASSERT_NEAR(c.headX, Creature::AngleLerp(static_cast<float>(lastX), static_cast<float>(c.rndX), kT / 10.0f), 1e-5f);
  }
  EXPECT_EQ(minX, -22);
  EXPECT_EQ(maxX, 21);
  EXPECT_EQ(minY, -15);
  EXPECT_EQ(maxY, 14);

  // No new target while the head is on its way, between vitals ticks, or while the body turns.
  const int x = c.rndX, y = c.rndY;
  c.headX = static_cast<float>(x) + 0.01f;
  c.headY = static_cast<float>(y);
  Step(c);
  EXPECT_EQ(c.rndX, x);
  c.headX = static_cast<float>(x);
  c.headY = static_cast<float>(y);
  c.loop = 4;
  Step(c);
  EXPECT_EQ(c.rndX, x);
  EXPECT_EQ(c.rndY, y);
  c.loop = 0;
  c.headX = static_cast<float>(x);
  c.headY = static_cast<float>(y);
  c.spineX = 3.0f;
  s.Heading(0.0f, 20.0f);
  Step(c);
  EXPECT_EQ(c.rndX, x);
  // Turning, the head follows the spine.
  EXPECT_NEAR(c.headX, Creature::AngleLerp(static_cast<float>(x), c.spineX, kT / 10.0f), 1e-5f);
}

TEST(LookAt, ATargetInsideTheBodyLeavesTheHeadIdle) {
  RigScene s;
  Creature& c = *s.c;
  c.Yaw_Max = 90.0f;
  c.loop = 1;
  c.boxscale = {1, 1, 3};
  c.rndX = 10;
  c.HeadPos = {0, 2, 1};
  c.lookTGT = {2, 0, 2};  // 2.83 from the root
  Step(c);
  EXPECT_NEAR(c.headX, 10.0f * kT / 10.0f, 1e-5f);
}

TEST(LookAt, ResetEasesEveryAngleToZeroAndStopsThere) {
  RigScene s;
  Creature& c = *s.c;
  c.OnReset = true;
  c.pitch = 10, c.roll = -10, c.crouch = 2, c.spineX = 20, c.spineY = -20, c.headX = 170, c.headY = -4;
  c.avoidDelta = 1.0f;
  c.loop = 0;
  c.lookTGT = {5, 5, 5};
  Step(c);
  const float keep = 1.0f - kT / 10.0f;
  EXPECT_NEAR(c.pitch, 10 * keep, 1e-5f);
  EXPECT_NEAR(c.roll, -10 * keep, 1e-5f);
  EXPECT_NEAR(c.crouch, 2 * keep, 1e-5f);
  EXPECT_NEAR(c.spineX, 20 * keep, 1e-5f);
  EXPECT_NEAR(c.spineY, -20 * keep, 1e-5f);
  EXPECT_NEAR(c.headX, 170 * keep, 1e-4f);
  EXPECT_NEAR(c.headY, -4 * keep, 1e-5f);
  EXPECT_EQ(c.avoidAdd, 0.0f);
  EXPECT_EQ(c.lookTGT, (Vec3{5, 5, 5}));
}

TEST(LookAt, WithoutHeadAimingHeadAndSpineFollowTheBody) {
  // On the ground: the spine follows the heading error, the rest eases back, the head follows.
  {
    RigScene s;
    Creature& c = *s.c;
    c.Ang_T = 0.1f;
    c.IsOnGround = true;
    c.spineY = 4, c.roll = 6, c.pitch = 8;
    s.Heading(0.0f, 90.0f);
    Step(c, 1, false, 40.0f, 20.0f);
    EXPECT_NEAR(c.spineX, -10.0f * 0.1f, 1e-5f);
    EXPECT_NEAR(c.spineY, 4 * 0.95f, 1e-5f);
    EXPECT_NEAR(c.roll, 6 * 0.95f, 1e-5f);
    EXPECT_NEAR(c.pitch, 8 * 0.95f, 1e-5f);
    EXPECT_NEAR(c.headX, c.spineX * kT, 1e-5f);
    EXPECT_NEAR(c.headY, c.spineY * kT, 1e-5f);
  }
  // Swimming: the spine pitches toward the climb of "Pitch"; a flyer only while flying fast.
  for (const bool flyer : {false, true}) {
    RigScene s;
    Creature& c = *s.c;
    c.Ang_T = 0.1f;
    c.CanFly = flyer;
    c.spineX = 2.0f;
    c.anm->set_float("Pitch", 0.5f);
    s.MoveValue(1);
    Step(c, 1, false, 0.0f, 20.0f);
    // Wrap(0 - 45) / 180 x 20 = -5, eased by Ang_T.
    EXPECT_NEAR(c.spineY, flyer ? 0.0f : -0.5f, 1e-5f);
    EXPECT_NEAR(c.roll, -c.spineX * kT / 10.0f, 1e-5f);
    s.MoveValue(2);
    Step(c, 1, false, 0.0f, 20.0f);
    EXPECT_LT(c.spineY, flyer ? -0.4f : -0.9f);
  }
}

TEST(LookLimitCheck, RefusesLimitsThatDivideByZero) {
  struct Case {
    float yawMax, pitchMax;
    bool dividesNeckTwist;
    const char* error;  // a fragment, or empty for none
  };
  const Case cases[] = {
      {45, 30, true, ""},
      {0, 0, false, ""},
      {180, 30, false, "Yaw_Max 180"},
      {45, 90, false, "Pitch_Max 90"},
      {0, 30, true, "Yaw_Max 0 cannot divide the neck twist"},
  };
  for (const Case& k : cases) {
    RigScene s;
    s.c->Yaw_Max = k.yawMax;
    s.c->Pitch_Max = k.pitchMax;
    const std::string error = s.c->ValidateLookLimits(k.dividesNeckTwist);
    if (*k.error == '\0') {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_NE(error.find(k.error), std::string::npos) << error;
      EXPECT_EQ(error.rfind("Carn: ", 0), 0u) << error;
    }
  }

  // Should such a limit reach the look-at anyway, the head holds its angle instead of taking a
  // non-finite one into the bones.
  RigScene s;
  Creature& c = *s.c;
  c.Yaw_Max = 180.0f;
  c.Pitch_Max = 90.0f;
  c.headX = 3.0f;
  c.loop = 1;
  c.HeadPos = {0, 2, 0};
  c.lookTGT = {0, 2, 10};
  Step(c);
  EXPECT_EQ(c.headX, 3.0f);
  EXPECT_EQ(c.headY, 0.0f);
}

}  // namespace
