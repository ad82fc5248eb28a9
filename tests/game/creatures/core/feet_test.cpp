// Foot placement of the two-legged and four-limbed body plans on a fixture skeleton, the easing of
// the limb angles in RotateBone, and the template check of the limb bones.
//
// The expected rotations and measurements were worked out apart from the code: each bone's world
// rotation is the product of the posed rotation and the turns in the bone's own axes, and the
// measurements follow from the bent positions. The fixture's knees and ankles are rolled and its feet
// pitched by 90 degrees, so turns about the bones' own axes differ from turns about the world's.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "tests/game/creatures/core/rig_fixture.hpp"

namespace {

using engine::Quat;
using engine::Transform;
using engine::Vec3;
using zevo_test::RigScene;
using IkType = Creature::IkType;
using LegRig = Creature::LegRig;

const Quat kFootPose = Quat::euler(90.0f, 0.0f, 0.0f);

void ExpectQuat(const Quat& actual, const Quat& expected, const char* what) {
  EXPECT_TRUE(engine::near(actual, expected, 2e-5f)) << what << ": " << actual << " expected " << expected;
}
void ExpectVec(Vec3 actual, Vec3 expected, const char* what) {
  EXPECT_TRUE(engine::near(actual, expected, 2e-5f)) << what << ": " << actual << " expected " << expected;
}

// Hip, knee and ankle, the foot below the ankle, four children of the foot and four of its first child
// (the rigs take their foot and toe reference from different ones of these).
struct Leg {
  Transform *hip, *knee, *ankle, *foot;
  std::array<Transform*, 4> toe;
  std::array<Transform*, 4> claw;
};

Leg MakeLeg(RigScene& s, float side, const std::string& prefix, float footZ = 0.4f) {
  const float x = 0.5f * side;
  const Quat rolled = Quat::euler(0.0f, 0.0f, 15.0f * side);
  Leg l{};
  l.hip = s.Bone(nullptr, prefix + "_Hips", {x, 1.1f, 0.0f});
  l.knee = s.Bone(l.hip, prefix + "_Leg", {x, 0.7f, 0.1f}, rolled);
  l.ankle = s.Bone(l.knee, prefix + "_Foot0", {x, 0.3f, 0.0f}, rolled);
  l.foot = s.Bone(l.ankle, prefix + "_Foot1", {x, 0.2f, footZ}, kFootPose);
  const std::array<Vec3, 4> toes{{{0.05f, 0, 0.1f}, {0, 0, 0.1f}, {-0.05f, 0, 0.1f}, {0, -0.05f, 0.05f}}};
  for (std::size_t i = 0; i < 4; ++i) {
    l.toe[i] = s.Bone(l.foot, prefix + "_Toe" + std::to_string(i), l.foot->position() + toes[i], kFootPose);
  }
  const std::array<Vec3, 4> claws{{{0, 0, 0.05f}, {0.02f, 0, 0.05f}, {-0.02f, 0, 0.05f}, {0, 0, 0.08f}}};
  for (std::size_t i = 0; i < 4; ++i) {
    l.claw[i] = s.Bone(l.toe[0], prefix + "_Claw" + std::to_string(i), l.toe[0]->position() + claws[i], kFootPose);
  }
  return l;
}

// The angles and ground of the golden cases: right leg lift -20, compensation 6, toe 10, foot 8;
// left leg -10, -4, -6, 12, each on a sloped ground point.
void PoseLegs(Creature& c) {
  c.BR1 = -20.0f, c.BR_Add = 6.0f, c.BR2 = 10.0f, c.BR3 = 8.0f;
  c.BL1 = -10.0f, c.BL_Add = -4.0f, c.BL2 = -6.0f, c.BL3 = 12.0f;
  c.BR_Norm = engine::normalize(Vec3{0.2f, 1.0f, 0.1f});
  c.BL_Norm = engine::normalize(Vec3{-0.1f, 1.0f, 0.3f});
  c.BR_HIT = {0.5f, 0.25f, 0.45f};
  c.BL_HIT = {-0.5f, 0.15f, 0.35f};
  c.IsOnGround = true;
}

// ---------------------------------------------------------------- two legs

TEST(TwoLeggedFeet, LgBipedBendsHipKneeAnkleFootAndToesAndMeasuresTheLeg) {
  RigScene s;
  Creature& c = *s.c;
  const Leg r = MakeLeg(s, 1.0f, "Right");
  const Leg l = MakeLeg(s, -1.0f, "Left");
  PoseLegs(c);
  c.LgBiped(r.hip, r.knee, r.ankle, l.hip, l.knee, l.ankle);

  // Right: hip yaw -C; knee -2 lift; ankle lift - s C with s = 0.2; foot pitch P; three toes yaw -W.
  ExpectQuat(r.hip->rotation(), {0.0f, -0.0523360f, 0.0f, 0.9986295f}, "right hip");
  ExpectQuat(r.knee->rotation(), {-0.0510006f, 0.2898704f, 0.1201500f, 0.9481234f}, "right knee");
  ExpectQuat(r.ankle->rotation(), {-0.0280286f, 0.1105153f, 0.1274813f, 0.9852661f}, "right ankle");
  ExpectQuat(r.foot->rotation(), {0.7220915f, 0.0678144f, -0.0813837f, 0.6836386f}, "right foot");
  ExpectQuat(r.toe[0]->rotation(), {0.7122507f, 0.0079733f, -0.1440085f, 0.6869476f}, "right toe 0");
  ExpectQuat(r.toe[2]->rotation(), r.toe[0]->rotation(), "right toe 2");
  ExpectQuat(r.toe[3]->rotation(), r.foot->rotation(), "right fourth child (not a toe)");
  EXPECT_NEAR(c.a1, 14.03624f, 1e-3f);
  EXPECT_NEAR(c.b1, 9.04815f, 1e-3f);
  EXPECT_NEAR(c.c1, 12.56585f, 1e-3f);
  EXPECT_NEAR(c.alt1, 25.59153f, 1e-3f);
  EXPECT_NEAR(c.BR_Add, -5.87088f, 1e-3f);
  ExpectVec(c.lgbip_va1, {0.5f, 0.1f, 0.4f}, "right sole");
  ExpectVec(c.lgbip_va2, {0.5f, 1.1770330f, 0.4f}, "right reference");
  ExpectVec(c.lgbip_va3, {0.4631768f, 0.3766470f, 0.4165602f}, "right mirrored ground");

  // Left: ankle lift + s C with s = -0.2; toes yaw +W; toe tilt from the toe reference's up axis.
  ExpectQuat(l.hip->rotation(), {0.0f, 0.0348995f, 0.0f, 0.9993908f}, "left hip");
  ExpectQuat(l.knee->rotation(), {0.0181657f, 0.2061330f, -0.1292559f, 0.9697794f}, "left knee");
  ExpectQuat(l.ankle->rotation(), {0.0077410f, 0.1276937f, -0.1302964f, 0.9831873f}, "left ankle");
  ExpectQuat(l.foot->rotation(), {0.7860792f, 0.0783763f, -0.0981374f, 0.6052319f}, "left foot");
  ExpectQuat(l.toe[0]->rotation(), {0.7798658f, 0.0465935f, -0.1391431f, 0.6085043f}, "left toe 0");
  EXPECT_NEAR(c.a2, 14.03624f, 1e-3f);
  EXPECT_NEAR(c.b2, 11.92827f, 1e-3f);
  EXPECT_NEAR(c.c2, 11.92827f, 1e-3f);
  EXPECT_NEAR(c.alt2, 9.79537f, 1e-3f);
  EXPECT_NEAR(c.BL_Add, 2.37039f, 1e-3f);
  ExpectVec(c.lgbip_vb3, {-0.5578291f, 0.2088124f, 0.3444806f}, "left mirrored ground");
  // The small-biped scratch points belong to the other plan.
  ExpectVec(c.smbip_va1, Vec3::zero(), "small-biped sole");
}

TEST(TwoLeggedFeet, EachLegRigTurnsAndMeasuresItsOwnBones) {
  struct Case {
    LegRig rig;
    bool right;
    Quat foot, footChild0;
    float b, c, alt, comp;
  };
  // The foot is the ankle's first child (its first grandchild for the Giganotosaurus rig).
  const Case cases[] = {
      {LegRig::LgBiped,
       true,
       {0.7220915f, 0.0678144f, -0.0813837f, 0.6836386f},
       {0.7122507f, 0.0079733f, -0.1440085f, 0.6869476f},
       9.0481f,
       12.5658f,
       25.5915f,
       -5.8709f},
      {LegRig::LgBiped,
       false,
       {0.7860792f, 0.0783763f, -0.0981374f, 0.6052319f},
       {0.7798658f, 0.0465935f, -0.1391431f, 0.6085043f},
       11.9283f,
       11.9283f,
       9.7954f,
       2.3704f},
      {LegRig::SmBiped,
       true,
       {0.7220915f, 0.0678144f, -0.0813837f, 0.6836386f},
       {0.7122507f, 0.0079733f, -0.1440085f, 0.6869476f},
       9.0481f,
       12.5658f,
       27.2186f,
       -5.8709f},
      {LegRig::SmBiped,
       false,
       {0.8497971f, -0.0159796f, 0.0183825f, 0.5265469f},
       {0.8494688f, 0.0285172f, -0.0092000f, 0.5267873f},
       -2.5112f,
       2.5112f,
       18.1563f,
       9.6404f},
      {LegRig::Allosaurus,
       true,
       {0.8138846f, 0.0973303f, -0.0830237f, 0.5667677f},
       {0.8138846f, 0.0973303f, -0.0830237f, 0.5667677f},
       -10.9929f,
       68.7197f,
       18.9360f,
       19.2218f},
      {LegRig::Allosaurus,
       false,
       {0.8477962f, -0.0604327f, 0.0459146f, 0.5248632f},
       {0.8477962f, -0.0604327f, 0.0459146f, 0.5248632f},
       5.1015f,
       26.4888f,
       11.4447f,
       9.6404f},
      {LegRig::Ceratosaurus,
       true,
       {0.6954901f, -0.1276463f, -0.1276463f, 0.6954901f},
       {0.6817184f, -0.1877765f, -0.0665446f, 0.7039686f},
       -5.6004f,
       -84.2054f,
       18.3001f,
       10.2314f},
      {LegRig::Ceratosaurus,
       false,
       {0.7068957f, -0.0172762f, -0.0172762f, 0.7068957f},
       {0.7050228f, -0.0542485f, 0.0197436f, 0.7068311f},
       -16.6210f,
       -63.8280f,
       3.1183f,
       3.1394f},
      {LegRig::Giganotosaurus,
       true,
       {0.7298368f, -0.0338113f, 0.0306652f, 0.6820958f},
       {0.7298368f, -0.0338113f, 0.0306652f, 0.6820958f},
       10.9857f,
       -77.8455f,
       20.0177f,
       19.2218f},
      {LegRig::Giganotosaurus,
       false,
       {0.8486571f, -0.0607732f, 0.0461782f, 0.5234073f},
       {0.8486571f, -0.0607732f, 0.0461782f, 0.5234073f},
       -5.0993f,
       -84.3938f,
       9.9484f,
       9.6404f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "rig " << static_cast<int>(k.rig) << (k.right ? " right" : " left"));
    RigScene s;
    Creature& c = *s.c;
    const Leg r = MakeLeg(s, 1.0f, "Right");
    const Leg l = MakeLeg(s, -1.0f, "Left");
    PoseLegs(c);
    c.PlaceBipedFeet(k.rig, r.hip, r.knee, r.ankle, l.hip, l.knee, l.ankle);
    const Leg& leg = k.right ? r : l;
    const Transform* foot = k.rig == LegRig::Giganotosaurus ? leg.toe[0] : leg.foot;
    ExpectQuat(foot->rotation(), k.foot, "foot");
    ExpectQuat(foot->child(0)->rotation(), k.footChild0, "first child of the foot");
    EXPECT_NEAR(k.right ? c.b1 : c.b2, k.b, 1e-3f);
    EXPECT_NEAR(k.right ? c.c1 : c.c2, k.c, 1e-3f);
    EXPECT_NEAR(k.right ? c.alt1 : c.alt2, k.alt, 1e-3f);
    EXPECT_NEAR(k.right ? c.BR_Add : c.BL_Add, k.comp, 1e-3f);
  }
}

// The sole lies one foot length (0.1) below the foot, the hip 1.0 above the sole, the ground
// straight below the foot.
TEST(TwoLeggedFeet, FootAltitudeAndLiftTargetOnGroundStraightBelowTheFoot) {
  struct Case {
    const char* name;
    float groundY, alt, liftTarget;
  };
  const Case cases[] = {
      {"flat ground at the sole", 0.1f, 0.0f, 0.0f},
      {"ground 0.1 above the sole", 0.2f, 20.0f, -20.0f},
      {"ground 0.2 below the sole", -0.1f, -40.0f, 0.0f},  // never pushed downward
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RigScene s;
    Creature& c = *s.c;
    const Leg r = MakeLeg(s, 1.0f, "Right", 0.0f);
    const Leg l = MakeLeg(s, -1.0f, "Left", 0.0f);
    const Quat knee = r.knee->rotation(), ankle = r.ankle->rotation(), foot = r.foot->rotation();
    c.IsOnGround = true;
    c.BR_HIT = {0.5f, k.groundY, 0.0f};
    c.BL_HIT = {-0.5f, 0.1f, 0.0f};
    c.LgBiped(r.hip, r.knee, r.ankle, l.hip, l.knee, l.ankle);
    EXPECT_NEAR(c.alt1, k.alt, 1e-3f);
    // With every angle still 0 the pose stays as animated, and the level foot has no tilt to follow.
    ExpectQuat(r.hip->rotation(), Quat::identity(), "hip");
    ExpectQuat(r.knee->rotation(), knee, "knee");
    ExpectQuat(r.ankle->rotation(), ankle, "ankle");
    ExpectQuat(r.foot->rotation(), foot, "foot");
    EXPECT_NEAR(c.b1, 0.0f, 1e-3f);
    EXPECT_NEAR(c.c1, 0.0f, 1e-3f);
    EXPECT_NEAR(c.BR_Add, 0.0f, 1e-4f);

    c.RotateBone(IkType::LgBiped, 65.0f, 0.0f, true, 0.5f);
    EXPECT_NEAR(c.BR1, 0.25f * k.liftTarget, 1e-4f);
    for (int i = 0; i < 80; ++i) c.RotateBone(IkType::LgBiped, 65.0f, 0.0f, true, 0.5f);
    EXPECT_NEAR(c.BR1, k.liftTarget, 1e-3f);
  }
}

// ---------------------------------------------------------------- easing in RotateBone

TEST(LimbSmoothing, LiftTargetsAreLimitedPerPlanAndLimb) {
  struct Case {
    IkType plan;
    float factor, frontLimit, hindLimit;
  };
  const Case cases[] = {
      {IkType::LgBiped, 0.25f, 0.0f, 55.0f}, {IkType::SmBiped, 0.25f, 0.0f, 60.0f},  {IkType::Quad, 0.1f, 50.0f, 50.0f},
      {IkType::Convex, 0.1f, 55.0f, 55.0f},  {IkType::Flying, 0.25f, 100.0f, 60.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.plan));
    RigScene s;
    Creature& c = *s.c;
    c.IsOnGround = true;
    // The ground lies far above every foot; the tilts and compensation come from foot placement.
    c.alt1 = c.alt2 = c.alt3 = c.alt4 = 300.0f;
    c.b1 = c.b2 = c.b3 = c.b4 = 8.0f;
    c.c1 = c.c2 = c.c3 = c.c4 = -4.0f;
    c.BR_Add = c.FR_Add = 3.0f;
    c.RotateBone(k.plan, 30.0f, 0.0f, true, 0.5f);
    const bool biped = k.plan == IkType::LgBiped || k.plan == IkType::SmBiped;
    const float hindLift = -k.hindLimit * k.factor;
    EXPECT_NEAR(c.BR1, hindLift, 1e-4f);
    EXPECT_NEAR(c.BL1, hindLift, 1e-4f);
    EXPECT_NEAR(c.BR2, 8.0f * k.factor, 1e-4f);
    EXPECT_NEAR(c.BR3, -4.0f * k.factor, 1e-4f);
    EXPECT_EQ(c.BR_Add, 3.0f);
    if (biped) {
      EXPECT_EQ(c.FR1, 0.0f);  // the front limbs are not eased by two-legged plans
    } else {
      EXPECT_NEAR(c.FR1, -k.frontLimit * k.factor, 1e-4f);
      EXPECT_NEAR(c.FL1, -k.frontLimit * k.factor, 1e-4f);
      EXPECT_NEAR(c.FL2, 8.0f * k.factor, 1e-4f);
      EXPECT_EQ(c.FR_Add, 3.0f);
    }
  }
}

TEST(LimbSmoothing, LimbsRelaxToThePoseWhenThePlanStopsFollowingTheGround) {
  struct Case {
    const char* name;
    IkType plan;
    float keep;  // share of every angle left after one step
    void (*state)(Creature&);
  };
  const Case cases[] = {
      {"dead large biped", IkType::LgBiped, 0.75f, [](Creature& c) { c.IsDead = true; }},
      {"airborne large biped", IkType::LgBiped, 0.75f, [](Creature& c) { c.IsOnGround = false; }},
      {"constrained small biped", IkType::SmBiped, 0.75f, [](Creature& c) { c.IsConstrained = true; }},
      {"constrained quadruped", IkType::Quad, 0.9f, [](Creature& c) { c.IsConstrained = true; }},
      {"sprawler in water", IkType::Convex, 0.9f, [](Creature& c) { c.IsInWater = true; }},
      {"hovering flyer", IkType::Flying, 0.75f, [](Creature& c) { c.IsOnLevitation = true; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RigScene s;
    Creature& c = *s.c;
    c.IsOnGround = true;
    k.state(c);
    c.alt1 = c.alt2 = c.alt3 = c.alt4 = 40.0f;
    float* angles[] = {&c.BR1, &c.BR2, &c.BR3, &c.BR_Add, &c.BL1, &c.BL2, &c.BL3, &c.BL_Add,
                       &c.FR1, &c.FR2, &c.FR3, &c.FR_Add, &c.FL1, &c.FL2, &c.FL3, &c.FL_Add};
    const bool biped = k.plan == IkType::LgBiped || k.plan == IkType::SmBiped;
    for (float* a : angles) *a = -16.0f;
    for (int step = 1; step <= 3; ++step) {
      c.RotateBone(k.plan, 30.0f, 0.0f, true, 0.5f);
      const float relaxed = -16.0f * std::pow(k.keep, static_cast<float>(step));
      for (std::size_t i = 0; i < std::size(angles); ++i) {
        EXPECT_NEAR(*angles[i], i < 8 || !biped ? relaxed : -16.0f, 1e-4f) << "angle " << i << " step " << step;
      }
    }
  }

  // A held large biped goes on placing its feet.
  RigScene s;
  Creature& c = *s.c;
  c.IsOnGround = true;
  c.IsConstrained = true;
  c.alt1 = 40.0f;
  c.RotateBone(IkType::LgBiped, 30.0f, 0.0f, true, 0.5f);
  EXPECT_NEAR(c.BR1, -10.0f, 1e-4f);
}

TEST(LimbSmoothing, NothingEasesWithoutFootPlacementOrForBodiesWithoutOne) {
  for (const bool useIK : {false, true}) {
    RigScene s;
    Creature& c = *s.c;
    s.manager->UseIK = useIK;
    c.IsOnGround = true;
    c.alt1 = 40.0f;
    c.BR2 = 5.0f;
    c.RotateBone(useIK ? IkType::None : IkType::LgBiped, 30.0f, 0.0f, true, 0.5f);
    EXPECT_EQ(c.BR1, 0.0f);
    EXPECT_EQ(c.BR2, 5.0f);
  }
}

// ---------------------------------------------------------------- four limbs

// Per limb: hip, knee and wrist or ankle; the latter has four children, its first child one more.
struct Limb {
  Transform *hip, *knee, *ankle;
  std::array<Transform*, 4> child;
  Transform* grandchild;
};

Limb MakeLimb(RigScene& s, float side, float z, const std::string& prefix) {
  const float x = 0.5f * side;
  const Quat rolled = Quat::euler(0.0f, 0.0f, 10.0f * side);
  Limb l{};
  l.hip = s.Bone(nullptr, prefix + "0", {x, 1.2f, z});
  l.knee = s.Bone(l.hip, prefix + "1", {x, 0.75f, z + 0.1f}, rolled);
  l.ankle = s.Bone(l.knee, prefix + "2", {x, 0.35f, z}, rolled);
  l.child[0] = s.Bone(l.ankle, prefix + "_Sole", {x, 0.2f, z + 0.05f}, kFootPose);
  l.grandchild = s.Bone(l.child[0], prefix + "_Tip", {x, 0.1f, z + 0.15f}, kFootPose);
  l.child[1] = s.Bone(l.ankle, prefix + "_Digit1", {x + 0.05f * side, 0.3f, z + 0.1f});
  l.child[2] = s.Bone(l.ankle, prefix + "_Digit2", {x, 0.25f, z - 0.05f});
  l.child[3] = s.Bone(l.ankle, prefix + "_Digit3", {x - 0.05f * side, 0.3f, z + 0.1f});
  return l;
}

struct FourLimbs {
  Limb frontRight, frontLeft, backRight, backLeft;
};

FourLimbs MakeFourLimbs(RigScene& s) {
  return {MakeLimb(s, 1.0f, 1.0f, "RArm"), MakeLimb(s, -1.0f, 1.0f, "LArm"), MakeLimb(s, 1.0f, -1.0f, "RLeg"),
          MakeLimb(s, -1.0f, -1.0f, "LLeg")};
}

// Lift, compensation, toe and foot angles, ground normal and point of every limb.
void PoseFourLimbs(Creature& c) {
  c.FR1 = -12, c.FR_Add = 5, c.FR2 = 8, c.FR3 = -6;
  c.FL1 = -8, c.FL_Add = -3, c.FL2 = -4, c.FL3 = 10;
  c.BR1 = -15, c.BR_Add = 2, c.BR2 = 6, c.BR3 = 9;
  c.BL1 = -5, c.BL_Add = -6, c.BL2 = -7, c.BL3 = -3;
  c.FR_Norm = engine::normalize(Vec3{0.1f, 1.0f, 0.2f});
  c.FL_Norm = engine::normalize(Vec3{-0.2f, 1.0f, 0.1f});
  c.BR_Norm = engine::normalize(Vec3{0.1f, 1.0f, -0.1f});
  c.BL_Norm = engine::normalize(Vec3{0.0f, 1.0f, 0.25f});
  c.FR_HIT = {0.5f, 0.12f, 1.05f};
  c.FL_HIT = {-0.5f, 0.05f, 0.95f};
  c.BR_HIT = {0.5f, 0.08f, -1.0f};
  c.BL_HIT = {-0.5f, 0.15f, -0.9f};
  c.IsOnGround = true;
}

TEST(FourLimbedFeet, EachPlanTurnsAndMeasuresItsLimbs) {
  struct LimbExpect {
    Quat turned;  // the wrist or ankle (Quad, wings), its first child (Convex, hind legs of flyers)
    float alt, b, c, comp;
  };
  struct Case {
    IkType plan;
    Vec3 frontRightSole;
    std::array<LimbExpect, 4> limbs;  // front right, front left, back right, back left
  };
  const Case cases[] = {
      {IkType::Quad,
       {0.5f, 0.1084524f, 1.0f},  // foot length 0.2915476 less 0.05 below the wrist
       {{{{-0.0320505f, -0.1428980f, 0.0775495f, 0.9861739f}, 0.4141f, -28.4025f, 71.2885f, 1.9478f},
         {{-0.0551005f, -0.0338756f, -0.0792818f, 0.9947516f}, -13.0462f, 21.1345f, 49.7484f, -6.0349f},
         {{0.0446180f, 0.3133179f, 0.0574942f, 0.9468556f}, -4.8475f, -16.2505f, 73.4400f, -3.0557f},
         {{-0.0329042f, 0.0283428f, -0.0861747f, 0.9953331f}, 5.4936f, 12.1097f, 71.9898f, 0.3193f}}}},
      {IkType::Convex,
       {0.5f, 0.35f, 1.0f},  // the wrist itself
       {{{{0.7664504f, -0.1141120f, 0.0690772f, 0.6282998f}, -76.8480f, -6.9179f, 5.8565f, 1.6751f},
         {{0.6257613f, -0.0196526f, 0.0404513f, 0.7787170f}, -109.4930f, 10.0069f, 9.7674f, -1.4229f},
         {{0.5955671f, 0.1504917f, -0.1622845f, 0.7722149f}, -92.1774f, -6.2658f, 3.1013f, -3.0557f},
         {{0.7303856f, 0.0993904f, -0.0616024f, 0.6729513f}, -64.7457f, 2.3760f, 13.1280f, 0.3193f}}}},
      {IkType::Flying,
       {0.55f, 0.3f, 1.1f},  // a wing's sole is its second child
       {{{{-0.1580475f, 0.1203140f, 0.1918679f, 0.9611099f}, -66.9115f, -24.4123f, 54.8199f, 9.7163f},
         {{0.1510578f, -0.0630569f, -0.2049794f, 0.9649812f}, -82.3586f, 35.1289f, 54.8192f, 9.4593f},
         {{0.6882629f, 0.0974493f, -0.0612317f, 0.7162741f}, -30.6555f, -15.4669f, -83.1449f, -2.8379f},
         {{0.7112549f, 0.0922520f, -0.0437054f, 0.6954825f}, -20.1204f, 5.5553f, -77.6624f, 0.7879f}}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.plan));
    RigScene s;
    Creature& c = *s.c;
    const FourLimbs f = MakeFourLimbs(s);
    PoseFourLimbs(c);
    const Limb& br = f.backRight;
    const Limb& bl = f.backLeft;
    const Limb& fr = f.frontRight;
    const Limb& fl = f.frontLeft;
    Vec3 sole;
    switch (k.plan) {
      case IkType::Quad:
        c.Quad(br.hip, br.knee, br.ankle, bl.hip, bl.knee, bl.ankle, fr.hip, fr.knee, fr.ankle, fl.hip, fl.knee,
               fl.ankle, -0.05f);
        sole = c.quad_va1;
        break;
      case IkType::Convex:
        c.Convex(br.hip, br.knee, br.ankle, bl.hip, bl.knee, bl.ankle, fr.hip, fr.knee, fr.ankle, fl.hip, fl.knee,
                 fl.ankle);
        sole = c.con_va1;
        break;
      default:
        c.Flying(br.hip, br.knee, br.ankle, bl.hip, bl.knee, bl.ankle, fr.hip, fr.knee, fr.ankle, fl.hip, fl.knee,
                 fl.ankle);
        sole = c.fly_va1;
        break;
    }
    ExpectVec(sole, k.frontRightSole, "front right sole");
    const std::array<const Limb*, 4> limbs{&fr, &fl, &br, &bl};
    const std::array<float, 4> alt{c.alt1, c.alt2, c.alt3, c.alt4}, b{c.b1, c.b2, c.b3, c.b4},
        tilt{c.c1, c.c2, c.c3, c.c4}, comp{c.FR_Add, c.FL_Add, c.BR_Add, c.BL_Add};
    for (std::size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(testing::Message() << "limb " << i);
      const bool firstChild = k.plan == IkType::Convex || (k.plan == IkType::Flying && i >= 2);
      const Transform* turned = firstChild ? limbs[i]->child[0] : limbs[i]->ankle;
      ExpectQuat(turned->rotation(), k.limbs[i].turned, "turned bone");
      EXPECT_NEAR(alt[i], k.limbs[i].alt, 1e-3f);
      EXPECT_NEAR(b[i], k.limbs[i].b, 1e-3f);
      EXPECT_NEAR(tilt[i], k.limbs[i].c, 1e-3f);
      EXPECT_NEAR(comp[i], k.limbs[i].comp, 1e-3f);
    }
  }
}

TEST(FourLimbedFeet, CompensationIsMeasuredOnlyWhileTheLimbsFollowTheGround) {
  struct Case {
    const char* name;
    IkType plan;
    void (*state)(Creature&);
  };
  const Case cases[] = {
      {"sprawler in water", IkType::Convex, [](Creature& c) { c.IsInWater = true; }},
      {"held quadruped", IkType::Quad, [](Creature& c) { c.IsConstrained = true; }},
      {"hovering flyer", IkType::Flying, [](Creature& c) { c.IsOnLevitation = true; }},
      {"dead sprawler", IkType::Convex, [](Creature& c) { c.IsDead = true; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RigScene s;
    Creature& c = *s.c;
    const FourLimbs f = MakeFourLimbs(s);
    PoseFourLimbs(c);
    k.state(c);
    const Limb &br = f.backRight, &bl = f.backLeft, &fr = f.frontRight, &fl = f.frontLeft;
    if (k.plan == IkType::Quad) {
      c.Quad(br.hip, br.knee, br.ankle, bl.hip, bl.knee, bl.ankle, fr.hip, fr.knee, fr.ankle, fl.hip, fl.knee, fl.ankle,
             0.0f);
    } else if (k.plan == IkType::Convex) {
      c.Convex(br.hip, br.knee, br.ankle, bl.hip, bl.knee, bl.ankle, fr.hip, fr.knee, fr.ankle, fl.hip, fl.knee,
               fl.ankle);
    } else {
      c.Flying(br.hip, br.knee, br.ankle, bl.hip, bl.knee, bl.ankle, fr.hip, fr.knee, fr.ankle, fl.hip, fl.knee,
               fl.ankle);
    }
    // The limbs are still bent by the angles they have; only the compensation is not taken anew.
    EXPECT_FALSE(engine::near(fr.hip->rotation(), Quat::identity(), 1e-3f));
    EXPECT_EQ(c.FR_Add, 5.0f);
    EXPECT_EQ(c.FL_Add, -3.0f);
    EXPECT_EQ(c.BR_Add, 2.0f);
    EXPECT_EQ(c.BL_Add, -6.0f);
  }
}

// The sprawlers' limbs are the same on both sides, only set off to the other side of the body: the
// left limb of a pair, on the same angles and the same ground beside it, is bent, turned and measured
// exactly as the right one.
TEST(FourLimbedFeet, TheConvexPlanBendsBothLimbsOfAPairAlike) {
  RigScene s;
  Creature& c = *s.c;
  // Hip, knee (forward of the hip for a hind leg, behind it for a foreleg), wrist or ankle, and the
  // wrist's or ankle's two toe bones ahead of it, in the same axes on both sides: x along the body,
  // y across it to the right, z up.
  const Quat axes = Quat::euler(270.0f, 270.0f, 0.0f);
  auto limb = [&](float x, float z, float knee, const std::string& name) {
    Limb l{};
    l.hip = s.Bone(nullptr, name + "0", {x, 0.6f, z}, axes);
    l.knee = s.Bone(l.hip, name + "1", {x, 0.3f, z + knee}, axes);
    l.ankle = s.Bone(l.knee, name + "2", {x, 0.02f, z}, axes);
    l.child[0] = s.Bone(l.ankle, name + "_Toe", {x, 0.0f, z + 0.18f}, axes);
    l.grandchild = s.Bone(l.child[0], name + "_Tip", {x, 0.0f, z + 0.43f}, axes);
    return l;
  };
  const Limb fr = limb(0.2f, 1.0f, -0.05f, "RArm"), fl = limb(-0.2f, 1.0f, -0.05f, "LArm");
  const Limb br = limb(0.2f, 0.0f, 0.12f, "RLeg"), bl = limb(-0.2f, 0.0f, 0.12f, "LLeg");
  c.IsOnGround = true;
  c.FR1 = c.FL1 = -12, c.FR_Add = c.FL_Add = 3, c.FR2 = c.FL2 = 8, c.FR3 = c.FL3 = -6;
  c.BR1 = c.BL1 = -9, c.BR_Add = c.BL_Add = -2, c.BR2 = c.BL2 = 5, c.BR3 = c.BL3 = 4;
  c.FR_Norm = c.FL_Norm = c.BR_Norm = c.BL_Norm = engine::normalize(Vec3{0.0f, 1.0f, -0.2f});
  c.FR_HIT = {0.2f, 0.1f, 1.0f};
  c.FL_HIT = {-0.2f, 0.1f, 1.0f};
  c.BR_HIT = {0.2f, 0.05f, 0.0f};
  c.BL_HIT = {-0.2f, 0.05f, 0.0f};
  c.Convex(br.hip, br.knee, br.ankle, bl.hip, bl.knee, bl.ankle, fr.hip, fr.knee, fr.ankle, fl.hip, fl.knee,
           fl.ankle);
  const std::pair<const Limb*, const Limb*> pairs[] = {{&fr, &fl}, {&br, &bl}};
  for (const auto& [right, left] : pairs) {
    SCOPED_TRACE(right == &fr ? "forelegs" : "hind legs");
    for (auto bone : {&Limb::hip, &Limb::knee, &Limb::ankle}) {
      ExpectQuat((left->*bone)->rotation(), (right->*bone)->rotation(), "bone of the limb");
    }
    ExpectQuat(left->child[0]->rotation(), right->child[0]->rotation(), "toe bone");
    // The bent limb stays in its plane, beside the body.
    EXPECT_NEAR(right->ankle->position().x, 0.2f, 1e-4f);
    EXPECT_NEAR(left->ankle->position().x, -0.2f, 1e-4f);
  }
  EXPECT_FLOAT_EQ(c.alt1, c.alt2);
  EXPECT_FLOAT_EQ(c.alt3, c.alt4);
  EXPECT_FLOAT_EQ(c.b1, c.b2);
  EXPECT_FLOAT_EQ(c.c3, c.c4);
  EXPECT_FLOAT_EQ(c.FR_Add, c.FL_Add);
  EXPECT_FLOAT_EQ(c.BR_Add, c.BL_Add);
  EXPECT_GT(c.alt1, 0.0f) << "the wrist stands below the ground point: it is to come up";
}

TEST(FourLimbedFeet, ASoleMidwayBetweenHipAndGroundKeepsTheLastAltitudeRatio) {
  RigScene s;
  Creature& c = *s.c;
  const FourLimbs f = MakeFourLimbs(s);
  c.IsOnGround = true;
  // The wing's sole (its second child) lies at 0.3, the hip at 1.2: a ground at -0.6 puts the
  // mirrored reference point on the sole itself, where the ratio has no value.
  c.FR_HIT = {0.5f, -0.6f, 1.05f};
  c.alt1 = 7.0f;
  const Limb &br = f.backRight, &bl = f.backLeft, &fr = f.frontRight, &fl = f.frontLeft;
  c.Flying(br.hip, br.knee, br.ankle, bl.hip, bl.knee, bl.ankle, fr.hip, fr.knee, fr.ankle, fl.hip, fl.knee,
           fl.ankle);
  EXPECT_EQ(c.alt1, 7.0f);
  c.RotateBone(IkType::Flying, 30.0f, 0.0f, true, 0.5f);
  EXPECT_NEAR(c.FR1, -7.0f * 0.25f, 1e-5f);
}

// ---------------------------------------------------------------- template checks

TEST(FootRigCheck, NamesTheBonePathThatLacksAChild) {
  RigScene s;
  Creature& c = *s.c;
  const Leg r = MakeLeg(s, 1.0f, "Right");
  const Leg l = MakeLeg(s, -1.0f, "Left");
  Creature::LimbBones legs;
  legs.RLeg1 = r.hip, legs.RLeg2 = r.knee, legs.RLeg3 = r.ankle;
  legs.LLeg1 = l.hip, legs.LLeg2 = l.knee, legs.LLeg3 = l.ankle;
  for (LegRig rig : {LegRig::LgBiped, LegRig::Allosaurus, LegRig::Ceratosaurus, LegRig::Giganotosaurus}) {
    EXPECT_EQ(c.ValidateRig(IkType::LgBiped, legs, rig), "") << static_cast<int>(rig);
  }
  EXPECT_EQ(c.ValidateRig(IkType::SmBiped, legs), "");
  EXPECT_EQ(c.ValidateRig(IkType::None, Creature::LimbBones{}), "");

  Creature::LimbBones noKnee = legs;
  noKnee.LLeg2 = nullptr;
  EXPECT_EQ(c.ValidateRig(IkType::LgBiped, noKnee),
            "Carn: the LgBiped foot placement needs the bone LLeg2, which is not set");

  const FourLimbs f = MakeFourLimbs(s);
  const Creature::LimbBones four{f.backRight.hip,    f.backRight.knee, f.backRight.ankle, f.backLeft.hip,
                                 f.backLeft.knee,    f.backLeft.ankle, f.frontRight.hip,  f.frontRight.knee,
                                 f.frontRight.ankle, f.frontLeft.hip,  f.frontLeft.knee,  f.frontLeft.ankle};
  for (IkType plan : {IkType::Quad, IkType::Convex, IkType::Flying}) EXPECT_EQ(c.ValidateRig(plan, four), "");

  // A flyer's hind foot turns four toes; one with three cannot be placed, a quadruped's can.
  s.world.destroy(&f.backLeft.child[3]->node());
  // The Giganotosaurus rig takes its toe reference from the fourth child of the foot's first child.
  s.world.destroy(&r.claw[3]->node());
  s.Frames(1);
  EXPECT_EQ(c.ValidateRig(IkType::Flying, four),
            "Carn: the Flying foot placement needs 4 children of bone 'LLeg0/LLeg1/LLeg2' (the bone has 3)");
  EXPECT_EQ(c.ValidateRig(IkType::Quad, four), "");
  EXPECT_EQ(c.ValidateRig(IkType::LgBiped, legs, LegRig::Giganotosaurus),
            "Carn: the LgBiped (Giganotosaurus leg rig) foot placement needs child 3 of bone "
            "'Right_Hips/Right_Leg/Right_Foot0/Right_Foot1/Right_Toe0' (the bone has 3)");
  EXPECT_EQ(c.ValidateRig(IkType::LgBiped, legs), "");

  // A right foot without its toe reference: the check names it, and placement leaves that leg as posed.
  for (std::size_t i = 1; i < 4; ++i) s.world.destroy(&r.toe[i]->node());
  s.Frames(1);
  EXPECT_EQ(c.ValidateRig(IkType::LgBiped, legs),
            "Carn: the LgBiped foot placement needs child 1 of bone 'Right_Hips/Right_Leg/Right_Foot0/Right_Foot1' "
            "(the bone has 1)");
  PoseLegs(c);
  c.LgBiped(r.hip, r.knee, r.ankle, l.hip, l.knee, l.ankle);
  ExpectQuat(r.hip->rotation(), Quat::identity(), "unplaced right hip");
  ExpectQuat(l.hip->rotation(), {0.0f, 0.0348995f, 0.0f, 0.9993908f}, "placed left hip");
  EXPECT_EQ(c.BR_Add, 6.0f);
}

}  // namespace
