// The player's fin swimmers: the swim push by state, stick and medium, the turtle's walk, and the
// Megalodon's sprint with its leap message.

#include <gtest/gtest.h>

#include "engine/kits/quest.hpp"
#include "game/creatures/flyers_swimmers/arche.hpp"
#include "game/creatures/flyers_swimmers/mosa.hpp"
#include "game/creatures/flyers_swimmers/plesio.hpp"
#include "tests/game/creatures/flyers_swimmers/fin_fixture.hpp"

using engine::Quat;
using engine::Vec3;
using zevo_test::FinRig;

namespace {

// The swim bone pitched so that its negated up axis points ahead and `down` degrees below.
template <class T>
void aim(FinRig<T>& r, std::string_view bone, float down) {
  // The field is found by name and cast to a node handle unchecked, so `bone` has to name one of
  // the bone fields the fixture fills. ReadSwimDirection has to run after the turn, or SwimDir
  // would still follow the earlier pose. With `down` 30 the bone turns by -60 about x and the
  // direction's y comes near -0.5.
  engine::FieldSlot slot = r.a->type().locate(r.a, bone);
  static_cast<engine::Handle<engine::Node>*>(slot.address)->get()->transform().set_rotation(
      Quat::euler(-90.0f + down, 0.0f, 0.0f));
  r.a->ReadSwimDirection();
}

template <class T>
Vec3 swim_push(FinRig<T>& r, const char* state, Vec3 stick, bool in_water, bool on_ground) {
  // The medium flags are written by hand and SwimMove is called directly, so MediumStep has no
  // part in the result.
  r.a->IsInWater = in_water;
  r.a->IsOnGround = on_ground;
  r.a->IsOnWater = false;
  r.input.controller().set_stick({stick.x, stick.y});
  // The body starts out falling at 1, which tells a push that keeps the vertical velocity from one
  // that replaces it.
  r.body->set_velocity({0.0f, -1.0f, 0.0f});
  r.a->SwimMove(r.state(state, 0.3f));
  return r.a->MoveVec;
}

}  // namespace

TEST(FinPlayers, SwimPushByStateAndMedium) {
  FinRig<MosaMove> mosa("Mosa", true);
  ASSERT_TRUE(mosa.a->IsControlled());
  aim(mosa, "Neck0", 30.0f);
  const Vec3 d = mosa.a->SwimDir();
  ASSERT_LT(d.y, -0.4f);
  // The glide is a full-speed state: the whole speed along the swim direction, diving with it.
  EXPECT_TRUE(engine::near(swim_push(mosa, "SwimGlide", {0, 1, 0}, true, false), d * 20.0f, 1e-4f));
  // Stranded, the same stick has no vertical part.
  const Vec3 beached = swim_push(mosa, "SwimGlide", {0, 1, 0}, false, true);
  EXPECT_FLOAT_EQ(beached.y, 0.0f);
  // The lost vertical part isn't made up for: 30 degrees down leaves about 0.87 * 20 = 17.3 ahead,
  // not 20.
  EXPECT_NEAR(beached.z, d.z * 20.0f, 1e-4f);
  // Back: slow below half the stick.
  EXPECT_TRUE(engine::near(swim_push(mosa, "Swim", {0, -0.4f, 0}, true, false), d * (-0.4f * 20.0f * 0.3f), 1e-4f));

  FinRig<PlesioMove> plesio("Plesio", true);
  aim(plesio, "Neck0", 0.0f);
  // IdleA pushes at 0.3 of the player's speed: 0.3 * 20 = 6.
  EXPECT_TRUE(engine::near(swim_push(plesio, "IdleA", {0, 1, 0}, true, false), plesio.a->SwimDir() * 6.0f, 1e-4f));
  // Not a swim state of its own: the horizontal velocity stops, the vertical one stays.
  EXPECT_EQ(swim_push(plesio, "SwimGlide", {0, 1, 0}, true, false), (Vec3{0.0f, -1.0f, 0.0f}));
  EXPECT_EQ(plesio.body->velocity(), (Vec3{0.0f, -1.0f, 0.0f}));
}

TEST(FinPlayers, TurtleWalksWithFiveTimesItsSwimPush) {
  FinRig<ArcheMove> r("Arche", true);
  aim(r, "Root", 0.0f);
  const float walk = swim_push(r, "Walk", {0, 1, 0}, false, true).length();
  const float swim = swim_push(r, "Swim", {0, 1, 0}, true, false).length();
  // 1.5 * 20 = 30 on land against 30 / 5 = 6 in the water.
  EXPECT_NEAR(walk, 1.5f * 20.0f, 1e-3f);
  EXPECT_NEAR(walk, 5.0f * swim, 1e-3f);
  // Under camera-relative control the walk is as fast.
  PlayerPrefsKey::MoveControlType = 1;
  const float camera = swim_push(r, "Walk", {0, 1, 0}, false, true).length();
  // The control type is static and outlives this test, so it goes back to 0 as soon as the push is
  // read.
  PlayerPrefsKey::MoveControlType = 0;
  EXPECT_NEAR(camera, 1.5f * 20.0f, 1e-3f);
}

namespace {

struct Shark : FinRig<MegaMove> {
  engine::Animator* A() { return anm; }
  Shark() : FinRig<MegaMove>("Mosa", true) {
    input.controller().enable_action(MegaMove::kSprintAction);
    aim(*this, "Neck0", 0.0f);
  }
  // The fixture leaves the component disabled, so each step is called by hand. No world frame runs
  // in between.
  void Step(bool in_water = true) {
    a->IsInWater = in_water;
    a->IsOnGround = false;
    a->IsOnWater = false;
    a->on_fixed_step();
  }
  int Move() { return anm->get_int(anm->parameter("Move")); }
  bool Attack() { return anm->get_bool(anm->parameter("Attack")); }
};

}  // namespace

TEST(FinPlayers, SprintLastsTwoSecondsAndAHeldButtonStartsTheNext) {
  Shark s;
  // Pressed once and not released, so the button is still held when the first sprint runs out.
  s.input.controller().press_action(MegaMove::kSprintAction);
  s.Step();
  ASSERT_TRUE(s.a->Sprint);
  EXPECT_TRUE(s.a->CanSendMessage);
  EXPECT_FLOAT_EQ(s.a->SprintTime, 0.0f);
  int steps = 1;
  // The cap of 200 ends the loop if the sprint doesn't.
  while (s.a->Sprint && steps < 200) {
    // A marker value: a step that got as far as the medium would overwrite the 7.
    s.body->set_linear_damping(7.0f);
    s.Step();
    ++steps;
    if (s.a->Sprint) {
      EXPECT_TRUE(s.Attack());
      EXPECT_EQ(s.Move(), 2);
      EXPECT_TRUE(engine::near(s.a->MoveVec, s.a->SwimDir() * 80.0f, 1e-4f));
    }
  }
  // The first step starts the sprint at time 0, then 2 s / 0.02 s = 100 more use it up. The
  // tolerance of 1 covers rounding in the summed time.
  EXPECT_NEAR(steps, 101, 1) << "two seconds of 20 ms steps";
  EXPECT_FALSE(s.Attack());
  EXPECT_EQ(s.Move(), 0);
  EXPECT_FLOAT_EQ(s.body->linear_damping(), 7.0f) << "the ending step stops after the input";
  s.Step();
  EXPECT_TRUE(s.a->Sprint) << "the held button starts the next sprint";
  // The sprint is still running here, yet without CanSwim "Move" is 1, not 2.
  s.a->CanSwim = false;
  s.Step();
  EXPECT_EQ(s.Move(), 1);
  s.a->Health = 0.0f;
  s.Step();
  EXPECT_FALSE(s.a->Sprint) << "death ends it";
}

TEST(FinPlayers, LeapSendsTheSignalOnceAtTenAboveTheWater) {
  Shark s;
  auto* signal = s.root->add_component<engine::QuestSignal>();
  signal->messages.resize(1);
  signal->messages[0].message = "Leap";
  int heard = 0;
  engine::Connection c =
      engine::quest_system(s.world).bus().listen("Leap", "", [&](const engine::BusMessage&) { ++heard; });
  s.input.controller().press_action(MegaMove::kSprintAction);
  // The first step is submerged: it starts the sprint, which arms CanSendMessage for the leap.
  s.Step();
  ASSERT_TRUE(s.a->Sprint);
  // With the water at 0 the body's y is the height of the leap.
  s.a->waterY = 0.0f;
  s.body->set_position({0.0f, 9.0f, 0.0f});
  s.Step(false);
  EXPECT_EQ(heard, 0) << "below 10";
  EXPECT_TRUE(s.a->CanSendMessage);
  s.body->set_position({0.0f, 10.5f, 0.0f});
  s.Step(false);
  EXPECT_EQ(heard, 1);
  EXPECT_FALSE(s.a->CanSendMessage);
  s.Step(false);
  EXPECT_EQ(heard, 1) << "once a sprint";

  // This shark has no QuestSignal on its root.
  Shark none;
  none.input.controller().press_action(MegaMove::kSprintAction);
  none.Step();
  none.body->set_position({0.0f, 12.0f, 0.0f});
  none.Step(false);
  EXPECT_FALSE(none.a->CanSendMessage) << "no sender: cleared all the same";
}
