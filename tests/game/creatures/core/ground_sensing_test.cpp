// Ground sensing: landing and resting, tilt limits, the merges of the body plans, rigid-body limits
// and scenes that lack what their sensing needs.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.hpp"
#include "tests/game/creatures/core/ground_scene.hpp"
#include "tests/support/animation_rig.hpp"

namespace {

using engine::Quat;
using engine::Vec3;
using zevo_test::angle_between;
using zevo_test::GroundCreature;
using zevo_test::GroundScene;
using IkType = Creature::IkType;

// The parameter goes into the manager's UseRaycast: true senses the ground with rays, false by
// sampling the terrain. Both ways must meet the same tolerances.
class Landing : public ::testing::TestWithParam<bool> {};

TEST_P(Landing, ADroppedAnimalLandsWithinTwoSecondsAndRestsLevelOnTheSurface) {
  const bool useRaycast = GetParam();
  GroundScene scene(true, useRaycast);
  scene.Shape([](float, float) { return 5.0f; });
  // The root starts 10 above the surface, which was shaped before the animal exists, so sensing
  // never works with the terrain's first height of 0.
  GroundCreature* c = scene.Animal({3.0f, 15.0f, -4.0f});

  // Stays at -1 until the first frame that ends with IsOnGround set, and that also ends the loop.
  // At 0.02 s a frame, 100 frames are the two seconds allowed.
  int landedAt = -1;
  for (int frame = 0; frame < 100 && landedAt < 0; ++frame) {
    scene.Step(1);
    if (c->IsOnGround) landedAt = frame;
  }
  ASSERT_GE(landedAt, 0) << "not on the ground after 2 s; height " << c->transform().position().y;

  // Touching down is not resting: three more seconds let the fall, any bounce and any drift die
  // away before position and speed are measured.
  scene.Step(150);
  const Vec3 p = c->transform().position();
  EXPECT_TRUE(c->IsOnGround);
  EXPECT_NEAR(p.y, 5.0f, 0.05f);
  // posY is the height the body is driven towards, so it must match the surface far more closely
  // than the simulated position above, which only settles near it.
  EXPECT_NEAR(c->posY, 5.0f, 1e-4f);
  EXPECT_NEAR(p.x, 3.0f, 0.05f);
  EXPECT_NEAR(p.z, -4.0f, 0.05f);
  EXPECT_LT(angle_between(c->normAng.up(), Vec3::up()), 0.01f);
  // The target orientation is checked to 0.01 degrees, but the body follows it through physics and
  // is allowed half a degree.
  EXPECT_LT(angle_between(c->transform().up(), Vec3::up()), 0.5f);
  EXPECT_LT(c->body->velocity().length(), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Sensing, Landing, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Rays" : "TerrainSamples"; });

// The animal stands on a walkable slab with the given up vector; one ground sensing.
struct SlopeCase {
  const char* name;
  // Unit normal of the slope. One leaning towards -z, as in the sixty degree cases, means ground
  // that rises along +z, the way the animal faces when Turn is zero.
  Vec3 slopeUp;
  bool canFly;
  float pitchUp;  // degrees the target forward rises above the horizon
  float tilt;     // degrees between the target up and the world up
};

class SlopeTilt : public ::testing::TestWithParam<SlopeCase> {};

// One slope is sensed per case, and the target orientation is compared with the limits for walkers
// or flyers.
TEST_P(SlopeTilt, LandAnimalsKeepPitchAndRollInsideTheirLimitsAndFlyersTakeTheFullTilt) {
  const SlopeCase& k = GetParam();
  GroundScene scene(false, true);
  scene.Slab({0, 0, 0}, k.slopeUp);
  GroundCreature* c = scene.Animal({0, 0, 0}, 1.0f, [&](GroundCreature& g) { g.CanFly = k.canFly; });
  // Called directly with no frame stepped, so the root is still exactly where it was placed and
  // the result comes from a single sensing.
  c->GetGroundPos(IkType::None);

  ASSERT_TRUE(c->IsOnGround);
  // The limits apply to normAng alone. On the sixty degree slope a walker still reports the full
  // sixty degree normal while its target up tilts by only 45.
  EXPECT_NEAR(angle_between(c->normal, k.slopeUp), 0.0f, 0.01f);
  const Vec3 f = c->normAng.forward();
  // The forward vector has unit length, so the arcsine of its y is the pitch. The clamp keeps a
  // rounding error just past 1 from turning into NaN.
  EXPECT_NEAR(std::asin(engine::clamp(f.y, -1.0f, 1.0f)) * engine::kRad2Deg, k.pitchUp, 0.01f);
  EXPECT_NEAR(angle_between(c->normAng.up(), Vec3::up()), k.tilt, 0.01f);
}

// Sine and cosine of one angle give the slope normals unit length without normalizing.
const float kSin60 = std::sin(60.0f * engine::kDeg2Rad), kCos60 = std::cos(60.0f * engine::kDeg2Rad);
const float kSin20 = std::sin(20.0f * engine::kDeg2Rad), kCos20 = std::cos(20.0f * engine::kDeg2Rad);

// Uphill turns the slope into pitch, across turns it into roll. A walker's pitch stops at 45 of
// the 60 degrees and its roll at 10 of the 20, while a flyer takes both in full.
INSTANTIATE_TEST_SUITE_P(
    Slopes, SlopeTilt,
    ::testing::Values(SlopeCase{"UphillSixtyWalker", {0, kCos60, -kSin60}, false, 45.0f, 45.0f},
                      SlopeCase{"UphillSixtyFlyer", {0, kCos60, -kSin60}, true, 60.0f, 60.0f},
                      SlopeCase{"AcrossTwentyWalker", {-kSin20, kCos20, 0}, false, 0.0f, 10.0f},
                      SlopeCase{"AcrossTwentyFlyer", {-kSin20, kCos20, 0}, true, 0.0f, 20.0f}),
    [](const auto& p) { return p.param.name; });

// A Turn of 90 degrees must point the target forward along +x, though the root itself is not
// rotated. A crouch of 0.5 over ground at 2 gives a target height of 1.5.
TEST(GroundSensing, TheHeadingComesFromTheAnimatorTurnAndTheCrouchLowersTheTarget) {
  GroundScene scene(false, true);
  scene.Slab({0, 2, 0});
  GroundCreature* c = scene.Animal({0, 2, 0});
  c->anm->set_controller(zevo_test::test_biped_controller());
  c->anm->set_float("Turn", 90.0f);
  c->crouch = 0.5f;
  c->GetGroundPos(IkType::None);

  EXPECT_TRUE(c->IsOnGround);
  EXPECT_NEAR(c->posY, 1.5f, 1e-5f);
  EXPECT_LT(angle_between(c->normAng.forward(), Vec3::right()), 0.01f);
}

TEST(GroundSensing, GroundOutsideTheWalkableLayerIsNotSeen) {
  GroundScene scene(false, true);
  // The slab lies exactly under the root and differs from a walkable one only in its layer, so the
  // layer alone decides the result.
  scene.Slab({0, 2, 0}, Vec3::up(), {100, 1, 100}, engine::kLayerDefault);
  GroundCreature* c = scene.Animal({0, 2, 0});
  c->GetGroundPos(IkType::None);

  EXPECT_FALSE(c->IsOnGround);
  EXPECT_FLOAT_EQ(c->posY, -2.0f) << "in the air the target is the negated altitude";
}

// Water at altitude 5 over ground at 0; the animal's centre of mass is 1 above its root.
struct WaterCase {
  const char* name;
  float rootY;
  float crouch;
  bool inWater, onWater;
  float posY;
};

class WaterState : public ::testing::TestWithParam<WaterCase> {};

TEST_P(WaterState, TheCentreOfMassDecidesTheMediumAndFloatsAtTheSurface) {
  const WaterCase& k = GetParam();
  GroundScene scene(false, true);
  scene.manager->WaterAlt = 5.0f;
  scene.Slab({0, 0, 0});
  GroundCreature* c = scene.Animal({0, k.rootY, 0});
  c->anm->set_controller(zevo_test::test_biped_controller());
  c->anm->set_float("Turn", -90.0f);
  c->plan = IkType::Quad;
  // The foot is set off to the side because the ground is at height 0: a hit straight below the
  // root would also read as the zero vector, while a sensed foot here would leave x and z at 1.
  c->rightFront = scene.Bone(*c, "RightHand", {1, 0, 1});
  c->IsOnGround = true;
  c->IsInWater = true;  // submerged in the last frame: one body probe, no feet
  c->crouch = k.crouch;
  c->Sense();

  EXPECT_EQ(c->IsInWater, k.inWater);
  EXPECT_EQ(c->IsOnWater, k.onWater);
  // Crouching lowers the water level the animal reckons with, not only its target height.
  EXPECT_FLOAT_EQ(c->waterY, 5.0f - k.crouch);
  EXPECT_FLOAT_EQ(c->posY, k.posY);
  EXPECT_EQ(c->FR_HIT, Vec3::zero()) << "feet are not sensed after a submerged frame";
  EXPECT_LT(angle_between(c->normAng.forward(), Vec3::left()), 0.01f) << "level, heading Turn";
  EXPECT_LT(angle_between(c->normAng.up(), Vec3::up()), 0.01f);
}

// Centre of mass against waterY: root 2 puts it at 3, under 5, so submerged; root 4.5 puts it at
// 5.5, so afloat. With crouch 1 waterY is 4 and a centre at 4.5 still floats. In water the target
// is waterY minus the 1 between root and centre, so 4, or 3 when crouching. Above the water it is
// the negated altitude.
INSTANTIATE_TEST_SUITE_P(Depths, WaterState,
                         ::testing::Values(WaterCase{"Submerged", 2.0f, 0.0f, true, false, 4.0f},
                                           WaterCase{"AtTheSurface", 4.5f, 0.0f, false, true, 4.0f},
                                           WaterCase{"CrouchingSinksDeeper", 3.5f, 1.0f, false, true, 3.0f},
                                           WaterCase{"AboveTheWater", 6.0f, 0.0f, false, false, -6.0f}),
                         [](const auto& p) { return p.param.name; });

// Four feet 2 to each side of a root at altitude 10.5, on pads of their own.
struct FourFeetCase {
  const char* name;
  IkType plan;
  bool useIK;
  bool constrained;
  float frontRightPad;
  float posY;
};

class FourFeetMerge : public ::testing::TestWithParam<FourFeetCase> {};

TEST_P(FourFeetMerge, TheBodyHeightFollowsThePlanAndTheNormalCrossesTheDiagonals) {
  const FourFeetCase& k = GetParam();
  GroundScene scene(false, true);
  scene.manager->UseIK = k.useIK;
  const Vec3 fr{2, 0, 2}, fl{-2, 0, 2}, br{2, 0, -2}, bl{-2, 0, -2};
  // Pads are one unit wide and four apart, so each foot can only hit its own. At 12 this pad lies
  // 1.5 above the foot bone, and the hit must still report it.
  scene.Slab({fr.x, k.frontRightPad, fr.z}, Vec3::up(), {1, 1, 1});
  for (Vec3 pad : {fl, br, bl}) scene.Slab({pad.x, 10.0f, pad.z}, Vec3::up(), {1, 1, 1});
  GroundCreature* c = scene.Animal({0, 10.5f, 0}, 2.0f);
  // Bone takes a world offset, so the feet stay above their pads although the root is scaled by 2.
  c->rightFront = scene.Bone(*c, "RightHand", fr);
  c->leftFront = scene.Bone(*c, "LeftHand", fl);
  c->rightHind = scene.Bone(*c, "RightFoot", br);
  c->leftHind = scene.Bone(*c, "LeftFoot", bl);
  c->plan = k.plan;
  c->IsOnGround = true;  // standing in the last frame: the feet are sensed
  c->IsConstrained = k.constrained;
  c->Sense();

  EXPECT_FLOAT_EQ(c->posY, k.posY);
  EXPECT_FLOAT_EQ(c->FR_HIT.y, k.frontRightPad);
  EXPECT_FLOAT_EQ(c->BL_HIT.y, 10.0f);
  // The order of the operands matters: on level pads the diagonals (4, 0, 4) and (4, 0, -4) cross
  // to +y, and swapping them would point the normal into the ground. Raising the front right pad
  // leans the normal away from that corner.
  const Vec3 expected =
      engine::cross(c->FR_HIT - c->BL_HIT, c->BR_HIT - c->FL_HIT).normalized();
  EXPECT_LT(angle_between(c->normal, expected), 0.01f);
  EXPECT_NEAR(c->normal.length(), 1.0f, 1e-5f);
  EXPECT_GT(c->normal.y, 0.0f);
}

// With one pad at 12 the heights sum to 42. The quadruped plan gives (42 - 2) / 4 = 10 with or
// without IK, and the convex plan the plain mean 10.5, unless the animal is held, when it gives 10
// too.
INSTANTIATE_TEST_SUITE_P(
    Plans, FourFeetMerge,
    ::testing::Values(FourFeetCase{"QuadLevel", IkType::Quad, true, false, 10.0f, 9.5f},  // (40 - 2) / 4
                      FourFeetCase{"QuadRaised", IkType::Quad, true, false, 12.0f, 10.0f},
                      FourFeetCase{"QuadWithoutIK", IkType::Quad, false, false, 12.0f, 10.0f},
                      FourFeetCase{"QuadHeld", IkType::Quad, true, true, 12.0f, 10.0f},
                      FourFeetCase{"ConvexMean", IkType::Convex, true, false, 12.0f, 10.5f},
                      FourFeetCase{"ConvexHeld", IkType::Convex, true, true, 12.0f, 10.0f}),
    [](const auto& p) { return p.param.name; });

// A two-legged animal whose body probe (2 ahead, 1 above the root) finds a ledge between its feet.
struct LedgeCase {
  const char* name;
  float ledge;  // below 0: no ledge
  float posY;
};

class TwoFeetMerge : public ::testing::TestWithParam<LedgeCase> {};

TEST_P(TwoFeetMerge, ALedgeAboveBothFeetGivesTheHigherFootElseTheLowerOne) {
  const LedgeCase& k = GetParam();
  GroundScene scene(false, true);
  scene.Slab({1, 10.0f, 0}, Vec3::up(), {1, 1, 1});
  scene.Slab({-1, 10.5f, 0}, Vec3::up(), {1, 1, 1});
  // The ledge lies beyond the reach of both foot pads, so only the body probe can find it. Leaving
  // it out makes that probe find nothing.
  if (k.ledge >= 0.0f) scene.Slab({0, k.ledge, 2}, Vec3::up(), {1, 1, 1});
  GroundCreature* c = scene.Animal({0, 10.5f, 0});
  c->rightHind = scene.Bone(*c, "RightFoot", {1, 0, 0});
  c->leftHind = scene.Bone(*c, "LeftFoot", {-1, 0, 0});
  c->plan = IkType::LgBiped;
  c->IsOnGround = true;
  c->Sense();

  EXPECT_FLOAT_EQ(c->BR_HIT.y, 10.0f);
  EXPECT_FLOAT_EQ(c->BL_HIT.y, 10.5f);
  EXPECT_FLOAT_EQ(c->posY, k.posY);
  EXPECT_TRUE(c->IsOnGround);
}

// The feet stand at 10 and 10.5. A ledge at 11 tops both, so the higher foot sets the height; one
// at 10.2 tops only the lower foot, so the body stays at 10, as it does with no ledge.
INSTANTIATE_TEST_SUITE_P(Ledges, TwoFeetMerge,
                         ::testing::Values(LedgeCase{"AboveBothFeet", 11.0f, 10.5f},
                                           LedgeCase{"BelowOneFoot", 10.2f, 10.0f},
                                           LedgeCase{"NoLedge", -1.0f, 10.0f}),
                         [](const auto& p) { return p.param.name; });

// Four equal hits make both diagonals zero, and so their cross product. No orientation can be
// built from a zero normal, so the previous target has to survive.
TEST(GroundSensing, CoincidentFeetKeepTheLastTargetOrientation) {
  GroundScene scene(false, true);
  scene.Slab({0, 0, 0});
  GroundCreature* c = scene.Animal({0, 0, 0});
  c->plan = IkType::Quad;  // every foot bone missing: all four are sensed under the root
  c->IsOnGround = true;
  // A pitched and turned orientation, unlike what level ground would give, so any overwriting
  // shows.
  const Quat before = Quat::euler(5.0f, 30.0f, 0.0f);
  c->normAng = before;
  c->Sense();

  EXPECT_EQ(c->normal, Vec3::zero());
  EXPECT_TRUE(c->IsOnGround);
  EXPECT_EQ(c->normAng, before);
  EXPECT_TRUE(std::isfinite(c->posY));
}

struct LimitsCase {
  const char* name;
  bool dead;
  bool constrained;
  // Above zero after a recent hit, which lifts the freeze that an upright animal otherwise has.
  float lastHit;
  float depenetration;
  int constraints;
};

class BodyLimits : public ::testing::TestWithParam<LimitsCase> {};

TEST_P(BodyLimits, DepenetrationAndFreezesFollowTheAnimalsState) {
  const LimitsCase& k = GetParam();
  GroundScene scene(false, true);
  scene.Slab({0, 0, 0});
  GroundCreature* c = scene.Animal({0, 0, 0});
  c->IsDead = k.dead;
  c->IsConstrained = k.constrained;
  c->lastHit = k.lastHit;
  c->crouch = 0.4f;
  c->GetGroundPos(IkType::None);

  EXPECT_FLOAT_EQ(c->body->max_depenetration_velocity(), k.depenetration);
  EXPECT_EQ(c->body->constraints(), k.constraints);
  // Only a living held animal has its crouch cleared; a dead one keeps it even while constrained.
  EXPECT_FLOAT_EQ(c->crouch, k.constrained && !k.dead ? 0.0f : 0.4f);
}

// The first case sets both dead and constrained to show that death wins. The held case keeps a
// lastHit of 25 to show that a hit does not loosen its freezes.
INSTANTIATE_TEST_SUITE_P(States, BodyLimits,
                         ::testing::Values(LimitsCase{"Dead", true, true, 25.0f, 0.25f, 0},
                                           LimitsCase{"Held", false, true, 25.0f, 0.0f, 122},
                                           LimitsCase{"Hit", false, false, 25.0f, 5.0f, 0},
                                           LimitsCase{"Upright", false, false, 0.0f, 5.0f, 64}),
                         [](const auto& p) { return p.param.name; });

TEST(GroundSensing, ASceneWithoutTerrainReportsOnceAndItsAnimalsHoldTheirPlaces) {
  // Capturing starts before the scene is built, so an error logged during setup counts too.
  engine::LogCapture log;
  GroundScene scene(false, false);
  GroundCreature* a = scene.Animal({0, 7, 0});
  // The second animal has a height of its own, so a fallback to one shared ground height would
  // move at least one of them, and a report made per animal would be counted twice.
  GroundCreature* b = scene.Animal({5, 3, 0});
  scene.Step(100);

  // Together the two counts show that the missing terrain is the only error, logged once over 100
  // frames and two animals.
  EXPECT_EQ(log.count(engine::LogLevel::Error), 1u);
  EXPECT_EQ(log.count_containing("no terrain"), 1u);
  for (GroundCreature* c : {a, b}) {
    EXPECT_TRUE(zevo_test::finite(c->transform().position()));
    EXPECT_TRUE(zevo_test::finite(c->transform().rotation()));
    EXPECT_TRUE(zevo_test::finite(c->normAng));
  }
  // Only the first physics step, before anything was sensed, lets them drop a little.
  EXPECT_NEAR(a->transform().position().y, 7.0f, 0.1f);
  EXPECT_NEAR(b->transform().position().y, 3.0f, 0.1f);
  // A body still gathering speed would fail here even if it had not yet moved far.
  EXPECT_LT(a->body->velocity().length(), 0.05f);
}

}  // namespace
