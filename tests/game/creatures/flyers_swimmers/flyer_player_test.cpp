// The player flyers: the flight push MoveSpecial with its flag and height cap, the player's chain
// (pushed through it), the stick's push in the flyer form and gliding.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "tests/game/creatures/flyers_swimmers/flyer_fixture.hpp"

using engine::Vec3;
using zevo_test::FlyerRig;
using zevo_test::FlyerShape;
using zevo_test::kFlyerDt;

namespace {

constexpr FlyerShape kLarge{7, 0, 3, true};
constexpr FlyerShape kSmall{4, 6, 2, true};

// The push of one MoveSpecial on a body at rest, in units of force (speed 1).
template <class T>
Vec3 special_push(FlyerRig<T>& f, Vec3 dir, float force, float damping) {
  f.body->set_velocity({});
  f.body->set_linear_damping(damping);
  f.a->MoveSpecial(dir, force, false);
  f.body->set_linear_damping(0.0f);
  f.world.step_frame(kFlyerDt);
  return f.body->velocity() / kFlyerDt;
}

}  // namespace

TEST(FlyerPlayer, MoveSpecialScalesForTheMediumCapsTheClimbAndRaisesTheFlag) {
  FlyerRig<PteraMove> f("Ptera", kLarge, true);
  ASSERT_TRUE(f.a->IsSetUp()) << f.a->SetUp();
  EXPECT_EQ(f.a->MaxHeight, 300.0f);
  // A zero vector leaves the flag as it was, either way.
  for (bool was : {false, true}) {
    f.a->IsSpecialMove = was;
    EXPECT_EQ(special_push(f, {}, 100.0f, 4.0f), Vec3{});
    EXPECT_EQ(f.a->IsSpecialMove, was);
  }
  f.a->IsSpecialMove = false;
  f.a->IsOnGround = true;
  EXPECT_NEAR((special_push(f, {0, 0, 1}, 100.0f, 4.0f) - Vec3{0, 0, 100}).length(), 0.0f, 0.05f);
  EXPECT_TRUE(f.a->IsSpecialMove);
  // Aloft in the air's damping 1 a flyer's push counts a quarter.
  f.a->IsOnGround = false;
  EXPECT_NEAR((special_push(f, {0, 0, 1}, 100.0f, 1.0f) - Vec3{0, 0, 25}).length(), 0.0f, 0.05f);
  // At the height cap a raised axis loses only its upward part; a downward part stays.
  f.a->IsOnGround = true;
  f.body->set_position({0.0f, 300.0f, 0.0f});
  EXPECT_NEAR((special_push(f, Vec3{0, 1, 1}, 100.0f, 4.0f) - Vec3{0, 0, 100}).length(), 0.0f, 0.05f);
  f.body->set_position({0.0f, 300.0f, 0.0f});
  EXPECT_NEAR((special_push(f, Vec3{0, -1, 1}, 100.0f, 4.0f) - Vec3{0, -100, 100}).length(), 0.0f, 0.05f);
  f.body->set_position({0.0f, 299.0f, 0.0f});
  EXPECT_NEAR((special_push(f, Vec3{0, 1, 0}, 100.0f, 4.0f) - Vec3{0, 100, 0}).length(), 0.0f, 0.05f);
}

TEST(FlyerPlayer, TheChainPushesThroughMoveSpecialAndEndsTheFlightOnTheGround) {
  struct Case {
    const char* state;
    float nt;
    float pitch;
    int move;
    float y;          // the body's height
    bool flag_before;
    Vec3 push;        // in units of force
    bool flag_after;
  };
  const Vec3 fwd{0, 0, 1}, up{0, 1, 0}, right{1, 0, 0};
  const std::vector<Case> cases = {
      // Ground rows push nothing and end the flight push.
      {"Walk", 0.3f, 0, 1, 0, true, {}, false},
      {"Run", 0.3f, 0, 2, 0, true, {}, false},
      {"IdleA", 0.3f, 0, 0, 0, true, {}, false},
      {"Takeoff", 0.4f, 0, 2, 0, true, {}, false},
      {"Takeoff", 0.6f, 0, 2, 0, false, up * 50.0f, true},
      {"Takeoff", 0.6f, 0, 2, 300, false, {}, true},  // no lift at the cap
      {"Flight", 0.3f, 0, 2, 0, false, fwd * 200.0f, true},
      {"Flight2", 0.3f, 1, 2, 0, false, fwd * 300.0f, true},
      // The player's hover pushes: forward 250, backward and sideways 200 (Pteranodon).
      {"Statio", 0.3f, 0, 1, 0, false, fwd * 250.0f, true},
      {"Statio", 0.3f, 0, -1, 0, false, fwd * -200.0f, true},
      {"StatioGrowl", 0.3f, 0, 10, 0, false, right * -200.0f, true},
      {"Statio", 0.3f, -0.5f, 0, 0, false, up * 50.0f, true},
      // At the cap the vertical hover push is dropped whatever its sign; the forward one stays.
      {"Statio", 0.3f, -0.5f, 1, 300, false, fwd * 250.0f, true},
      {"Statio", 0.3f, 0.5f, 1, 300, false, fwd * 250.0f, true},
      {"FlyAtk", 0.3f, 0, 0, 0, false, {}, true},
      {"Landing", 0.3f, 0, 0, 0, true, {}, false},
      {"Sleep", 0.3f, 0, 0, 0, true, {}, false},
      {"Die-", 0.3f, 0, 0, 0, true, {}, false},
  };
  FlyerRig<PteraMove> f("Ptera", kLarge, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.state) + " nt " + std::to_string(c.nt) + " y " + std::to_string(c.y));
    f.a->IsOnGround = true;  // damping 4 counts in full
    f.a->IsSpecialMove = c.flag_before;
    f.anm->set_float("Pitch", c.pitch);
    f.anm->set_int("Move", c.move);
    f.body->set_position({0.0f, c.y, 0.0f});
    const Vec3 v = f.push(c.state, c.nt);
    EXPECT_NEAR((v - c.push * kFlyerDt).length(), 0.0f, 1e-3f) << v;
    EXPECT_EQ(f.a->IsSpecialMove, c.flag_after);
  }
}

TEST(FlyerPlayer, TheStickPushesOnTheGroundAndOnlyTheFirstStepOfAFlight) {
  struct Case {
    const char* state;
    float x, y;
    bool special;
    float push;  // along the body, in units of Player::Speed
    bool none;   // no push at all, the velocity as it was
  };
  auto run = [](auto& f, const std::vector<Case>& cases) {
    ASSERT_TRUE(f.a->IsControlled());
    const float speed = Player::Instance->Speed();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.state) + " " + std::to_string(c.x) + "," + std::to_string(c.y));
      f.a->IsOnGround = true;
      f.a->IsSpecialMove = c.special;
      f.a->MoveVec = {};
      f.body->set_velocity({3.0f, -2.0f, 4.0f});
      f.input.controller().set_stick({c.x, c.y});
      f.a->MoveFixedUpdate(f.state(c.state, 0.3f));
      if (c.none) {
        EXPECT_EQ(f.body->velocity(), (Vec3{3.0f, -2.0f, 4.0f}));
        EXPECT_EQ(f.a->MoveVec, Vec3{});
      } else {
        EXPECT_NEAR((f.a->MoveVec - f.a->transform().forward() * (c.push * speed)).length(), 0.0f, 1e-4f)
            << f.a->MoveVec;
      }
    }
  };
  // Fast factor 0.6 for the Quetzalcoatlus, 1 for the others; the slow factor 0.3 at a walk.
  FlyerRig<QuetMove> quet("Quet", kLarge, true);
  run(quet, {{"Run", 0.0f, 1.0f, false, 0.6f, false},
             {"Walk", 0.0f, 1.0f, false, 0.3f, false},
             {"Run", 1.0f, 0.0f, false, 0.0f, true},
             {"Flight", 0.0f, 1.0f, true, 0.0f, true},
             {"Run", 0.0f, -1.0f, false, -0.5f, false}});
  FlyerRig<PteraMove> ptera("Ptera", kLarge, true);
  run(ptera, {{"Run", 0.0f, 1.0f, false, 1.0f, false}, {"Takeoff", 0.0f, 0.6f, false, 1.0f, false}});

  // A flight entered from a run: its first step still takes the stick's push, then the flight's own
  // push holds it off.
  ptera.a->IsSpecialMove = false;
  ptera.input.controller().set_stick({0.0f, 1.0f});
  ptera.body->set_velocity({});
  ptera.a->MoveFixedUpdate(ptera.state("Flight", 0.1f));
  EXPECT_GT(ptera.a->MoveVec.length(), 0.0f);
  ptera.a->RunStateChain(ptera.state("Flight", 0.1f));
  EXPECT_TRUE(ptera.a->IsSpecialMove);
  ptera.a->MoveVec = {};
  ptera.a->MoveFixedUpdate(ptera.state("Flight", 0.2f));
  EXPECT_EQ(ptera.a->MoveVec, Vec3{});
}

TEST(FlyerPlayer, GlidingCountsTheStickForwardTurnsToTheCameraAndEndsOnATouch) {
  FlyerRig<DimoMove> f("Dimo", kSmall, true);
  ASSERT_TRUE(f.a->IsControlled());
  const float speed = Player::Instance->Speed();
  f.a->IsOnGround = true;
  f.a->IsSpecialMove = false;
  f.hud->SetGlideState(true);
  // Stick centred: the forward axis counts as full.
  f.input.controller().set_stick({0.0f, 0.0f});
  f.a->MoveFixedUpdate(f.state("Glide", 0.3f));
  EXPECT_NEAR((f.a->MoveVec - f.a->transform().forward() * speed).length(), 0.0f, 1e-4f);
  EXPECT_TRUE(f.hud->IsGliding());
  // The body turns toward the camera's yaw (90) by a tenth a frame.
  f.a->transform().set_rotation(engine::Quat::identity());
  f.a->UpdateRotate();
  EXPECT_NEAR(f.a->transform().euler_angles().y, 9.0f, 1.0f);
  EXPECT_FALSE(f.a->CanXValue);
  // A horizontal drag orbits the camera although CanXValue is clear.
  f.input.push(engine::InputEvent::mouse_presence(true));
  f.input.push(engine::InputEvent::mouse_move({500.0f, 300.0f}));
  f.world.step_frame(0.0);
  f.a->mousePos = {500.0f, 300.0f, 0.0f};
  f.input.push(engine::InputEvent::mouse_move({540.0f, 300.0f}));
  f.world.step_frame(0.0);
  engine::OrbitCamera* orbit = f.a->freeLookCam.get();
  const float x0 = orbit->x_axis();
  f.a->TouchMove(0);
  EXPECT_NEAR(orbit->x_axis() - x0, 40.0f * f.a->xAxisSpeed2, 1e-3f);
  // Touching the stick ends the glide in that step.
  f.input.controller().set_stick({0.3f, 0.0f});
  f.a->MoveFixedUpdate(f.state("Glide", 0.3f));
  EXPECT_FALSE(f.hud->IsGliding());

  // Outside a game scene the flag is neither read nor cleared.
  f.manager->environmentState = Manager::EnvironmentState::HomeScene;
  f.hud->SetGlideState(true);
  f.input.controller().set_stick({0.0f, 0.0f});
  f.body->set_velocity({0.0f, 0.0f, 0.0f});
  f.a->MoveFixedUpdate(f.state("Glide", 0.3f));
  EXPECT_EQ(f.body->velocity(), Vec3{});
  f.input.controller().set_stick({0.3f, 0.0f});
  f.a->MoveFixedUpdate(f.state("Glide", 0.3f));
  EXPECT_TRUE(f.hud->IsGliding());
  f.a->transform().set_rotation(engine::Quat::identity());
  f.input.controller().set_stick({0.0f, 0.0f});
  f.a->UpdateRotate();
  EXPECT_NEAR(f.a->transform().euler_angles().y, 0.0f, 0.5f);
}
