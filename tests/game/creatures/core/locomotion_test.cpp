// Body locomotion: pushes and turns, the vertical drive and slope slide, gravity, the terrain guard,
// and a long run over hills that never yields a NaN.

#include <gtest/gtest.h>

#include <cmath>

#include "game/rpg/player.hpp"
#include "tests/game/creatures/core/ground_scene.hpp"
#include "tests/support/animation_rig.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

using engine::Quat;
using engine::Vec3;
using zevo_test::GroundCreature;
using zevo_test::GroundScene;
using IkType = Creature::IkType;

// Measures what each locomotion operation does to a body by running it once and comparing the
// resulting velocity or position with a hand-worked figure. Rig holds an animal in mid-air for
// Move, ApplyGravity and ApplyYPos: a test sets the medium flags, calls the operation, and
// StepPhysics turns the queued forces into velocity. The terrain guard is tested on flat ground at
// height 4, called directly or run by the animal itself. The last test combines everything over
// hills and looks only for values that are not finite.
constexpr float kDt = 0.02f;

// An animal in mid-air far from any ground (nothing is sensed: the test sets the medium flags), so
// one physics step shows exactly what the operations asked for.
struct Rig {
  GroundScene scene{false, true};
  GroundCreature* c = nullptr;
  explicit Rig(const std::function<void(GroundCreature&)>& configure = {}) {
    c = scene.Animal({0, 50, 0}, 1.0f, configure);
    // A speed of 1 drops out of the expected products; a test that cares about speed sets its own.
    c->speed = 1.0f;
  }
  // Steps once by 0.02 s and returns the velocity after it. An operation only queues its push, so
  // reading the velocity before this call shows no change.
  Vec3 StepPhysics() {
    scene.physics.step(kDt);
    return c->body->velocity();
  }
};

struct PushCase {
  const char* name;
  bool canSwim, canFly, onGround, inWater, onJump, jump;
  float expectedSpeed;  // after one step of Move(forward, 100) at the linear damping below
  // Only FlyerAloftAtDampingOne gives a value; the other cases end at expectedSpeed and get 4.
  float damping = 4.0f;
};

class Push : public ::testing::TestWithParam<PushCase> {};

// The body starts at rest, and damping acts on the speed it had before the step, so no loss
// appears in the expected figures. A push of 50 gives 50 x 0.02 = 1 as an acceleration, but the
// full 50 when jump is set, because that is applied as a change of velocity.
TEST_P(Push, TheMediumDecidesWhetherTheDampingScalesThePush) {
  const PushCase& k = GetParam();
  Rig r([&](GroundCreature& g) {
    g.CanSwim = k.canSwim;
    g.CanFly = k.canFly;
  });
  r.c->IsOnGround = k.onGround;
  r.c->IsInWater = k.inWater;
  r.c->OnJump = k.onJump;
  r.c->speed = 0.5f;
  r.c->body->set_linear_damping(k.damping);
  r.c->Move(Vec3::forward(), 100.0f, k.jump);
  const Vec3 v = r.StepPhysics();
  EXPECT_NEAR(v.z, k.expectedSpeed, 1e-3f);
  EXPECT_NEAR(v.x, 0.0f, 1e-5f);
}

// Damped: 100 x 4 / 4 x 0.5 = 50 (an acceleration: 1 per 0.02 s step); else 100 x 0.125 x 0.5 = 6.25.
// The damped push follows the damping: a flyer aloft at damping 1 gets a quarter, 100 / 4 x 0.5.
INSTANTIATE_TEST_SUITE_P(
    Media, Push,
    ::testing::Values(PushCase{"OnGround", false, false, true, false, false, false, 50.0f * kDt},
                      PushCase{"LandAnimalInWater", false, false, false, true, false, false, 6.25f * kDt},
                      PushCase{"LandAnimalLeftTheGround", false, false, false, false, false, false, 6.25f * kDt},
                      PushCase{"Jumping", false, false, false, false, true, false, 50.0f * kDt},
                      PushCase{"FlyerInTheAir", false, true, false, false, false, false, 50.0f * kDt},
                      PushCase{"FlyerAloftAtDampingOne", false, true, false, false, false, false, 12.5f * kDt, 1.0f},
                      PushCase{"SwimmerInWater", true, false, false, true, false, false, 50.0f * kDt},
                      PushCase{"SwimmerInTheAir", true, false, false, false, false, false, 50.0f * kDt},
                      PushCase{"JumpIsAVelocityStep", false, false, true, false, false, true, 50.0f}),
    [](const auto& p) { return p.param.name; });

TEST(Move, TurnsTowardTheGroundOrientationTwiceAsFastAndPushesHarderWhileAttacking) {
  const Quat target = Quat::euler(0.0f, 90.0f, 0.0f);
  for (bool attacking : {false, true}) {
    SCOPED_TRACE(attacking ? "attacking" : "not attacking");
    Rig r([](GroundCreature& g) {
      g.CanAttack = true;
      g.Ang_T = 0.1f;
    });
    // The controller supplies the Attack parameter; it has to be set before the bool on the next
    // line can take hold.
    r.c->anm->set_controller(zevo_test::test_biped_controller());
    r.c->anm->set_bool("Attack", attacking);
    r.c->normAng = target;

    // A zero direction separates the turn from the push, so the rotation can be checked while the
    // velocity stays at zero.
    r.c->Move(Vec3::zero(), 100.0f, false);
    const Quat turned = engine::nlerp(Quat::identity(), target, attacking ? 0.2f : 0.1f);
    EXPECT_LT(engine::angle(r.c->transform().rotation(), turned), 0.01f);
    EXPECT_NEAR(r.StepPhysics().length(), 0.0f, 1e-6f) << "a zero direction only turns";

    r.c->IsOnGround = true;
    r.c->Move(Vec3::forward(), 100.0f, true);
    // Still zero here, since even a jump push waits for the physics step.
    EXPECT_NEAR(r.c->body->velocity().length(), 0.0f, 1e-6f);
    EXPECT_NEAR(r.StepPhysics().z, attacking ? 150.0f : 100.0f, 1e-3f);
  }
}

// The follower's push is multiplied by the leader's 2.0, as passed when it was spawned, and by
// 1.5: 10 x 2 x 1.5 = 30. In the home scene the same push stays at 10.
TEST(Move, AFollowerInAGameMapKeepsPaceWithThePlayersAnimal) {
  zevo_test::FreshApp app;
  Rig r([](GroundCreature& g) { g.IsFollower = true; });
  GroundCreature* leader = r.scene.Animal({10, 50, 0}, 2.0f, [&](GroundCreature& g) {
    g.IsPlayer = true;
    g.node().add_component<Player>();
  });
  // The follower finds its leader through Player::Instance, so the test stops here if the new
  // Player did not register itself with this animal.
  ASSERT_EQ(Player::Instance.get() ? Player::Instance->PlayerCreature.get() : nullptr, leader);
  r.c->IsOnGround = true;
  r.c->Move(Vec3::forward(), 10.0f, true);
  EXPECT_NEAR(r.StepPhysics().z, 10.0f * 2.0f * 1.5f, 1e-3f);

  r.scene.manager->environmentState = Manager::EnvironmentState::HomeScene;
  // Clears the 30 gained above so that the second push is measured alone.
  r.c->body->set_velocity(Vec3::zero());
  r.c->Move(Vec3::forward(), 10.0f, true);
  EXPECT_NEAR(r.StepPhysics().z, 10.0f, 1e-3f) << "only in a game map";
}

// The expected speed is the damped old speed plus 4 x g x 0.5 x 0.02. At rest that is -2; falling
// at 1 it is -0.92 - 2 = -2.92; rising at 1 it is 0.92 - 0.8 = 0.12. Zero belongs with falling, so
// a body at the top of its arc already gets the stronger pull.
TEST(ApplyGravity, PullsTwoAndAHalfTimesHarderWhenFallingOrAtRestThanWhileRising) {
  for (float vy : {0.0f, -1.0f, 1.0f}) {
    SCOPED_TRACE(vy);
    Rig r;
    r.c->body->set_velocity({0.0f, vy, 0.0f});
    r.c->ApplyGravity(0.5f);
    const float damped = vy * (1.0f - 4.0f * kDt);
    const float g = vy > 0.0f ? -20.0f : -50.0f;
    EXPECT_NEAR(r.StepPhysics().y, damped + 1.0f * 4.0f * g * 0.5f * kDt, 1e-4f);
  }
}

struct SlopeCase {
  const char* name;
  float normalX;
  bool slides;
};

class SlopeSlide : public ::testing::TestWithParam<SlopeCase> {};

// With the limit at 0.7, a normal leaning 0.75 slides at 0.75 x 64 x 0.02 = 0.96 along x, and one
// leaning 0.65 stays put. The sign of the lean sets only the direction, as the -0.75 case shows.
// Sliding also resets behaviorCount from 300 to 0.
TEST_P(SlopeSlide, SlopesSteeperThanTheSceneAllowsPushTheBodyDownhillAndEndTheBehaviour) {
  const SlopeCase& k = GetParam();
  Rig r;
  r.scene.manager->MaxSlope = 0.7f;
  r.c->IsOnGround = true;
  // The y part is worked out from x so that the normal keeps length 1: for 0.75 it is about 0.66.
  r.c->normal = Vec3{k.normalX, std::sqrt(1.0f - k.normalX * k.normalX), 0.0f};
  // Asking for the present height leaves the vertical drive nothing to do, so the velocity seen is
  // the slide's alone.
  r.c->posY = r.c->transform().position().y;
  r.c->behaviorCount = 300.0f;
  r.c->ApplyYPos();
  const Vec3 v = r.StepPhysics();

  if (k.slides) {
    EXPECT_NEAR(v.x, k.normalX * 64.0f * kDt, 1e-4f);
    EXPECT_LT(v.y, 0.0f) << "pressed onto the slope";
    EXPECT_EQ(r.c->behaviorCount, 0.0f);
  } else {
    EXPECT_NEAR(v.length(), 0.0f, 1e-6f);
    EXPECT_EQ(r.c->behaviorCount, 300.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Slopes, SlopeSlide,
                         ::testing::Values(SlopeCase{"Steep", 0.75f, true}, SlopeCase{"Walkable", 0.65f, false},
                                           SlopeCase{"SteepOtherWay", -0.75f, true}),
                         [](const auto& p) { return p.param.name; });

// The gap to posY is used directly as the change of speed, limited to the size either way: with
// size 1.5, a gap of 0.25 gives 0.25 and a gap of 30 gives 1.5.
TEST(ApplyYPos, ChangesTheVerticalSpeedByAtMostTheSizePerStep) {
  for (float offset : {-30.0f, -0.25f, 0.25f, 30.0f}) {
    SCOPED_TRACE(offset);
    Rig r;
    r.c->size = 1.5f;
    r.c->posY = r.c->transform().position().y + offset;
    r.c->ApplyYPos();
    EXPECT_NEAR(r.StepPhysics().y, engine::clamp(offset, -1.5f, 1.5f), 1e-5f);
  }
}

TEST(PreventTerrainTunneling, LiftsASunkenBodyOntoTheSurfaceAndStopsItsFall) {
  // The body's centre lies 1 above its root.
  struct Case {
    float y, vy;
    bool onGround;
    float expectedY, expectedVy;
  };
  for (const Case& k : {Case{1.0f, -8.0f, false, 4.0f, 0.0f}, Case{1.0f, 6.0f, false, 4.0f, 6.0f},
                        // Standing: a root below the surface is no fault while the centre is above it...
                        Case{3.5f, -8.0f, true, 3.5f, -8.0f},
                        // ...a centre below it is.
                        Case{2.5f, -8.0f, true, 4.0f, 0.0f}, Case{1.0f, -8.0f, true, 4.0f, 0.0f}}) {
    SCOPED_TRACE(::testing::Message() << "y " << k.y << " vy " << k.vy << (k.onGround ? " on ground" : ""));
    GroundScene scene(true, true);
    scene.Shape([](float, float) { return 4.0f; });
    GroundCreature* c = scene.Animal({2, k.y, 3});
    c->body->set_velocity({0.5f, k.vy, 0.0f});
    c->IsOnGround = k.onGround;
    c->PreventTerrainTunneling();
    EXPECT_NEAR(c->transform().position().y, k.expectedY, 1e-5f);
    EXPECT_NEAR(c->body->velocity().y, k.expectedVy, 1e-5f);
    EXPECT_NEAR(c->body->velocity().x, 0.5f, 1e-5f);
  }
}

TEST(PreventTerrainTunneling, ARunningAnimalThatSinksThroughWhileFallingEndsOnTheSurface) {
  GroundScene scene(true, true);
  scene.Shape([](float, float) { return 4.0f; });
  // The test does not call the guard itself; with guardTerrain set the animal runs it during its
  // own steps.
  GroundCreature* c = scene.Animal({0, 1, 0}, 1.0f, [](GroundCreature& g) { g.guardTerrain = true; });
  c->body->set_velocity({0.0f, -20.0f, 0.0f});
  scene.Step(1);
  EXPECT_GT(c->transform().position().y, 3.5f) << "lifted in its first physics step";
  // Gives the lifted body time to settle, so the check covers rest on the surface and not just the
  // moment of the lift.
  scene.Step(50);
  EXPECT_TRUE(c->IsOnGround);
  EXPECT_NEAR(c->transform().position().y, 4.0f, 0.05f);
  EXPECT_NEAR(c->body->velocity().y, 0.0f, 0.05f);
}

// A flyer skimming the ground reads it as its ground, yet flies: a part of it that dips into the ground
// is lifted out, which a standing animal's pose may do (a head lowered to eat).
TEST(PreventTerrainTunneling, ALevitatingBodyKeepsEveryPartOutOfTheGround) {
  for (bool levitating : {true, false}) {
    SCOPED_TRACE(levitating ? "levitating" : "standing");
    GroundScene scene(true, true);
    scene.Shape([](float, float) { return 4.0f; });
    GroundCreature* c = scene.Animal({2, 4.3f, 3});
    auto* low = c->node().add_component<engine::SphereCollider>();  // reaches 0.8 below the root
    low->set_center({0.0f, -0.5f, 0.0f});
    low->set_radius(0.3f);
    // Lets the physics take in the added sphere. The step can also move the body and change its
    // flags, so position, velocity and both flags are set afresh afterwards.
    scene.Step(1);
    c->transform().set_position({2, 4.3f, 3});
    c->body->set_velocity({0.0f, -2.0f, 0.0f});
    c->IsOnGround = true;
    c->IsOnLevitation = levitating;
    c->PreventTerrainTunneling();
    EXPECT_NEAR(c->transform().position().y, levitating ? 4.8f : 4.3f, 0.02f);
    EXPECT_NEAR(c->body->velocity().y, levitating ? 0.0f : -2.0f, 1e-5f);
  }
}

// Several body plans walking and turning over hills, in and out of a lake, for a long while.
TEST(Locomotion, NoPositionOrRotationIsEverNaNOverALongRun) {
  for (bool useRaycast : {false, true}) {
    SCOPED_TRACE(useRaycast ? "rays" : "terrain samples");
    GroundScene scene(true, useRaycast);
    scene.manager->UseIK = true;
    scene.manager->WaterAlt = 6.0f;
    // Heights run from 8 - 6 = 2 to 8 + 6 = 14, so with the water at 6 the hollows are flooded and
    // the hills stay dry.
    scene.Shape([](float x, float z) { return 8.0f + 6.0f * std::sin(x * 0.15f) * std::cos(z * 0.11f); });
    std::vector<GroundCreature*> animals;
    const IkType plans[] = {IkType::None, IkType::LgBiped, IkType::SmBiped, IkType::Quad, IkType::Convex,
                            IkType::Flying};
    float x = -40.0f;
    for (IkType plan : plans) {
      GroundCreature* c = scene.Animal({x, 30.0f, -30.0f}, 1.0f, [&](GroundCreature& g) {
        g.plan = plan;
        g.CanFly = plan == IkType::Flying;
        g.CanAttack = true;
        g.pushDir = Vec3::forward();
        g.pushForce = 50.0f;
      });
      c->speed = 1.0f;
      c->anm->set_controller(zevo_test::test_biped_controller());
      // The plan without legs gets no foot bones at all, so missing feet are covered both wholly
      // and in part.
      if (plan != IkType::None) {
        c->rightHind = scene.Bone(*c, "RightFoot", {0.5f, 0.0f, -0.8f});
        c->leftHind = scene.Bone(*c, "LeftFoot", {-0.5f, 0.0f, -0.8f});
        // The quadruped's front feet are missing: they are sensed under the root.
        if (plan != IkType::Quad) {
          c->rightFront = scene.Bone(*c, "RightHand", {0.5f, 0.0f, 0.8f});
          c->leftFront = scene.Bone(*c, "LeftHand", {-0.5f, 0.0f, 0.8f});
        }
      }
      animals.push_back(c);
      x += 15.0f;
    }
    for (int frame = 0; frame < 1500; ++frame) {
      for (GroundCreature* c : animals) {
        // Turn sweeps from 0 to 359.5 and starts over. The periods of 720, 200, 300 and 250 frames
        // differ, so turning, attacking, crouching and being hit meet in changing combinations.
        c->anm->set_float("Turn", static_cast<float>(frame % 720) * 0.5f);
        c->anm->set_bool("Attack", frame % 200 < 20);
        c->crouch = frame % 300 < 50 ? 0.3f : 0.0f;
        c->lastHit = frame % 250 < 10 ? 25.0f : 0.0f;
      }
      scene.Step(1);
      for (GroundCreature* c : animals) {
        ASSERT_TRUE(zevo_test::finite(c->transform().position())) << "frame " << frame << " plan " << int(c->plan);
        ASSERT_TRUE(zevo_test::finite(c->transform().rotation())) << "frame " << frame << " plan " << int(c->plan);
        ASSERT_TRUE(zevo_test::finite(c->normAng));
        ASSERT_TRUE(std::isfinite(c->posY));
      }
    }
    for (GroundCreature* c : animals) {
      // The lowest ground is at 2, so -5 leaves a wide margin for legs and poses and catches only
      // an animal that has fallen through.
      EXPECT_GT(c->transform().position().y, -5.0f) << "stays above the valley floor, plan " << int(c->plan);
    }
  }
}

}  // namespace
