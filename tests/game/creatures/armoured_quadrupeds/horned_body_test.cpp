// The horned quadrupeds' bodies: the bends after animation, the four feet by the Quad plan with an
// offset per unit of size, what a template must carry, and the harness's pushes.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/rpg/player.hpp"
#include "tests/game/creatures/armoured_quadrupeds/horned_fixture.hpp"

using engine::Quat;
using engine::Vec3;
using zevo_test::Along;
using zevo_test::bone;
using zevo_test::Horned;
using zevo_test::run_stick;
using zevo_test::same_turn;
using zevo_test::StickCase;

// headX 20, headY 10, Yaw_Max 25 (the neck's yaw 10 x 20 / 25 = 8), spineX 5, roll 4, lastHit 10: each
// bone turns in its own axes by the rotation below (golden quaternions, x y z w).
TEST(HornedBends, EachBoneTurnsByItsGoldenRotation) {
  Horned<Styra> f("Styra", false);
  ASSERT_TRUE(f.a->IsSetUp()) << f.a->SetUp();
  f.a->Yaw_Max = 25.0f;
  f.a->headX = 20.0f;
  f.a->headY = 10.0f;
  f.a->spineX = 5.0f;
  f.a->roll = 4.0f;
  f.a->lastHit = 10.0f;
  const Quat neck{0.097690f, 0.053338f, 0.166579f, 0.979726f};
  const Quat spine{0.0f, 0.0f, 0.043619f, 0.999048f}, tail{0.0f, 0.0f, -0.043619f, 0.999048f};
  const Quat hips{-0.034899f, 0.0f, 0.0f, 0.999391f}, leftArm1{0.0f, 0.034899f, 0.0f, 0.999391f};
  const Quat recoil{-0.087156f, 0.0f, 0.0f, 0.996195f};
  // Each turn multiplies the bone's rotation on the right, so its rotation in its parent's frame is
  // the one before times the turn, whatever its parents did.
  struct Case {
    std::string bone;
    int child;  // 1: the bone's first child
    Quat turn;
  };
  const std::vector<Case> cases = {
      {"Spine0", 0, spine},    {"Spine4", 0, spine},     {"Neck0", 0, neck},     {"Neck3", 0, neck},
      {"Head", 0, neck},       {"Head", 1, recoil},      {"Tail0", 0, tail},     {"Tail8", 0, tail},
      {"Right_Hips", 0, hips}, {"Left_Hips", 0, hips},   {"Right_Arm0", 0, hips}, {"Left_Arm1", 0, leftArm1},
      {"Left_Arm0", 0, Quat::identity()}, {"Right_Arm1", 0, Quat::identity()}};
  auto at = [&](const Case& c) -> engine::Transform& {
    engine::Transform& b = bone(*f.a, c.bone);
    return c.child ? *b.child(0) : b;
  };
  std::vector<Quat> before;
  for (const Case& c : cases) before.push_back(at(c).local_rotation());
  f.a->ApplyBends();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].bone + (cases[i].child ? " child" : ""));
    EXPECT_TRUE(same_turn(at(cases[i]).local_rotation(), before[i] * cases[i].turn)) << at(cases[i]).local_rotation();
  }
  // A dead animal's head does not recoil.
  f.a->IsDead = true;
  engine::Transform& jaw = *bone(*f.a, "Head").child(0);
  const Quat jaw_dead = jaw.local_rotation();
  f.a->ApplyBends();
  EXPECT_TRUE(same_turn(jaw.local_rotation(), jaw_dead));
}

// Foot placement gets FeetOffset x size: at size 2 the Quad plan's soles lie the foot's length less 1
// (Protoceratops: less 0.5) below each wrist and ankle.
TEST(HornedFeet, TheOffsetBelowTheSolesGrowsWithTheSize) {
  struct Case {
    const char* prefix;
    float offset;
  } cases[] = {{"Styra", -1.0f}, {"Tric", -1.0f}, {"Proto", -0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    auto run = [&](auto& f) {
      ASSERT_TRUE(f.a->IsSetUp()) << f.a->SetUp();
      f.w.world.template find_first<Manager>()->UseIK = true;
      f.a->size = 2.0f;
      f.a->IsActive = true;
      f.a->IsVisible = true;
      const engine::Transform& hand = bone(*f.a, "Right_Hand");
      const engine::Transform& ankle = bone(*f.a, "Left_Foot");
      const float handLength = engine::distance(hand.position(), hand.child(0)->child(0)->position());
      const float ankleLength = engine::distance(ankle.position(), ankle.child(0)->child(0)->position());
      const Vec3 up = f.a->transform().up();
      const Vec3 handSole = hand.position() - up * (handLength + c.offset);
      const Vec3 ankleSole = ankle.position() - up * (ankleLength + c.offset);
      f.a->on_after_animation();
      EXPECT_NEAR((f.a->quad_va1 - handSole).length(), 0.0f, 1e-4f) << "front right";
      EXPECT_NEAR((f.a->quad_vd1 - ankleSole).length(), 0.0f, 1e-4f) << "hind left";
    };
    zevo_test::with_ai_class(c.prefix, run);
  }
}

// What a template must carry: a non-zero Yaw_Max (the neck's yaw divides by it) and, below every
// wrist and ankle, the child of a child that the feet measure.
TEST(HornedSetUp, RejectsAZeroYawMaxAndAFootWithoutItsToe) {
  engine::LogCapture log;
  {
    Horned<Styra> f("Styra", false);
    ASSERT_EQ(f.a->SetUp(), "");
    f.a->Yaw_Max = 0.0f;
    EXPECT_NE(f.a->SetUp().find("Yaw_Max"), std::string::npos) << f.a->SetUp();
    EXPECT_FALSE(f.a->IsSetUp());
  }
  Horned<TricMove> f("Tric", true);
  ASSERT_EQ(f.a->SetUp(), "");
  engine::Transform& wrist = bone(*f.a, "Left_Hand");
  f.w.world.destroy(&wrist.child(0)->child(0)->node());
  f.w.Seconds(0.02);
  const std::string why = f.a->SetUp();
  EXPECT_NE(why.find("Quad foot placement needs child 0 of bone"), std::string::npos) << why;
  EXPECT_NE(why.find("Left_Hand0"), std::string::npos) << why;
}


TEST(HornedHarness, PushesByControlGateAndGround) {
  const StickCase cases[] = {
      // Camera-relative, a run with the stick pulled straight back: full for the gate that lets any
      // direction through, the slow factor for the Triceratops's.
      {"Styra", 1, 0.0f, -1.0f, "Run", true, Along::Camera, 1.0f},
      {"Proto", 1, 0.0f, -1.0f, "Run", true, Along::Camera, 1.0f},
      {"Tric", 1, 0.0f, -1.0f, "Run", true, Along::Camera, 0.3f},
      {"Styra", 1, 0.0f, 1.0f, "Walk", true, Along::Camera, 0.2f},
      {"Tric", 1, -0.8f, 0.0f, "RunAtk1", true, Along::Camera, 1.0f},
      // Body-relative: a run backward at half, scaled by the stick; forward at the slow factor unless
      // running with the stick at 0.5 or beyond; a fifth off the ground.
      {"Styra", 0, 0.0f, -0.6f, "Run", true, Along::Body, -0.3f},
      {"Tric", 0, 0.0f, -0.6f, "RunGrowl", true, Along::Body, -0.3f},
      {"Proto", 0, 0.0f, -0.6f, "Walk-", true, Along::Body, -0.6f * 0.3f},
      {"Styra", 0, 0.0f, -0.4f, "Run", true, Along::Body, -0.4f * 0.2f},
      {"Tric", 0, 0.0f, 0.4f, "Run", true, Along::Body, 0.3f},
      {"Proto", 0, 0.0f, 0.5f, "RunAtk2", true, Along::Body, 1.0f},
      {"Styra", 0, 0.0f, 1.0f, "Run", false, Along::Body, 0.2f},
      {"Styra", 0, 0.0f, 1.0f, "Step2", true, Along::Body, 0.2f},
      // Only X off centre: no push that step.
      {"Styra", 0, 1.0f, 0.0f, "Run", true, Along::Body, 0.0f},
      {"Proto", 0, 1.0f, 0.0f, "Run", true, Along::Body, 0.0f},
  };
  for (const StickCase& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + " control " + std::to_string(c.control) + " stick " + std::to_string(c.x) +
                 "," + std::to_string(c.y) + " " + c.state + (c.ground ? "" : " aloft"));
    const std::string p = c.prefix;
    if (p == "Styra") run_stick<StyraMove>(c);
    if (p == "Tric") run_stick<TricMove>(c);
    if (p == "Proto") run_stick<ProtoMove>(c);
  }
}

// A state outside the locomotion list stops the horizontal motion and keeps the vertical.
TEST(HornedHarness, OtherStatesStopTheBody) {
  Horned<StyraMove> f("Styra", true);
  f.body->set_velocity({3.0f, -2.0f, 4.0f});
  f.w.input.controller().set_stick({0.0f, 1.0f});
  f.a->MoveFixedUpdate(f.state("EatA", 0.3f));
  EXPECT_EQ(f.body->velocity(), (Vec3{0.0f, -2.0f, 0.0f}));
}
