// The sprawling quadrupeds: the Dimetrodon's chain (its 70 % stepping window, the bite while running),
// its double growl and its player's stick; the Sarcosuchus's sounds, its swimming medium (sinking,
// hanging on its damping, the pushes by "Move", the dive by "Pitch", the dead float, the surface), its
// player's swim push and the AI's head turn only on the ground; the guard that keeps every submerged
// swimmer above the seabed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/physics/body.hpp"
#include "game/creatures/armoured_quadrupeds/dime.hpp"
#include "game/creatures/armoured_quadrupeds/sarco.hpp"
#include "game/creatures/flyers_swimmers/came.hpp"
#include "game/creatures/flyers_swimmers/ichthy.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/rpg/player.hpp"
#include "tests/game/creatures/armoured_quadrupeds/horned_fixture.hpp"

using engine::Vec3;
using zevo_test::ChainCase;
using zevo_test::check_chain;
using zevo_test::Horned;
using zevo_test::kHornedDt;

namespace {

const std::vector<std::string>& dime_states() {
  static const std::vector<std::string> names = {
      "Idle1A", "Idle1B", "Idle1C", "Idle2A",  "Idle2B",   "Idle2C",   "ToIdle1C", "ToIdle2C", "Step1",
      "Step2",  "Step1-", "Step2-", "Strafe1+", "Strafe1-", "Strafe2+", "Strafe2-", "Walk",     "WalkGrowl",
      "Run",    "RunGrowl", "StepAtk1", "StepAtk2", "WalkAtk", "ToEatA", "ToEatC", "EatA", "EatB",
      "EatC",   "ToSleep1", "ToSleep2", "Sleep",  "ToSleep-", "Die1",     "Die2",     "Die1-",    "Die2-"};
  return names;
}

const std::vector<std::string>& sarco_states() {
  static const std::vector<std::string> names = {
      "Idle1A",   "Idle1B",   "Idle1C",     "Idle2A",    "Idle2B",    "Idle2C",  "Walk",          "WalkGrowl",
      "WalkAtk",  "Run",      "RunGrowl",   "Step1",     "Step2",     "Step1-",  "Step2-",        "StepAtk1",
      "StepAtk2", "Strafe1+", "Strafe1-",   "Strafe2+",  "Strafe2-",  "ToIdle1C", "ToIdle2C",     "ToEatA",
      "ToEatC",   "EatA",     "Die1",       "Die2",      "Die1-",     "Die2-",   "Swim",          "Swim-",
      "SwimGlide", "SwimFast", "SwimGrowl", "SwimFastGrowl", "SwimAtk", "SwimFastAtk", "SwimEat",   "SwimDie",
      "SwimDie-", "IdleB"};
  return names;
}

// The distinct clip lists one event plays over many draws.
template <class T>
std::set<std::vector<std::string>> outcomes(Horned<T>& f, const char* event, int draws) {
  std::set<std::vector<std::string>> seen;
  for (int i = 0; i < draws; ++i) {
    f.clear();
    f.a->currframe = 3.0f;
    f.a->lastframe = -1.0f;
    f.a->PlaySound(event, 3);
    EXPECT_EQ(f.a->lastframe, 3.0f) << "the slot is used whatever plays";
    std::vector<std::string> clips;
    for (const auto& p : f.played()) clips.push_back(p.clip);
    seen.insert(clips);
  }
  return seen;
}

}  // namespace

TEST(DimeChain, StepWindowRunBiteAndTheRestOfTheTable) {
  const Vec3 fwd{0, 0, 1};
  const std::vector<ChainCase> cases = {
      {"StepAtk1", 0.69f, 2, fwd * 18.0f, false, false, true, false, {"Dime2"}},
      {"StepAtk1", 0.7f, 2, {}, false, false, false, false, {}},
      {"StepAtk2", 0.3f, 4, fwd * 18.0f, false, false, true, false, {"Bite"}},
      {"Step1", 0.69f, 8, fwd * 18.0f, false, false, false, false, {"Medstep"}},
      {"ToIdle1C", 0.7f, 8, {}, false, false, false, false, {}},
      {"Walk", 0.3f, 13, fwd * 18.0f, false, false, false, false, {"Medstep"}},
      {"WalkAtk", 0.9f, 4, fwd * 60.0f, false, false, true, false, {"Bite"}},
      {"Run", 0.3f, 6, fwd * 60.0f, false, false, false, false, {"Medstep"}},
      {"ToEatA", 0.5f, 8, fwd * -15.0f, false, false, false, false, {"Medstep"}},
      {"ToSleep2", 0.5f, 8, fwd * -15.0f, false, false, false, false, {"Medstep"}},
      {"Strafe1-", 0.5f, 6, Vec3{8, 0, 0}, false, false, false, false, {"Medstep"}},
      {"Strafe2-", 0.5f, 13, Vec3{-8, 0, 0}, false, false, false, false, {"Medstep"}},
      {"Idle2A", 0.5f, 2, {}, true, false, false, false, {}},
      {"Die1", 0.2f, 1, {}, true, true, false, false, {"Dime2"}},
      {"Die1", 0.8f, 12, {}, true, true, false, false, {"Largestep"}},
      {"Die2", 0.8f, 12, {}, true, true, false, false, {"Largestep"}},
      {"Die2", 0.6f, 10, {}, true, true, false, false, {}},
      {"EatA", 0.5f, 4, {}, false, true, false, true, {"Swallow"}},
      {"EatC", 0.5f, 4, {}, false, true, false, true, {}},
      {"Sleep", 0.5f, 2, {}, false, true, false, true, {"Idlecarn"}},
      {"ToSleep1", 0.5f, 2, {}, false, true, false, false, {}},
      {"ToSleep-", 0.5f, 2, {}, false, false, false, true, {"Sniff2"}},
      {"Idle1C", 0.5f, 10, {}, false, false, false, false, {"Sniff2"}},
      {"Idle2C", 0.5f, 1, {}, false, true, false, false, {"Sniff2"}},
  };
  Horned<Dime> ai("Dime", false, &dime_states());
  check_chain(ai, cases, true);
  Horned<DimeMove> player("Dime", true, &dime_states());
  check_chain(player, cases, false);
  // Getting up clears the death.
  player.a->IsDead = true;
  player.a->RunStateChain(player.state("Die2-", 0.5f));
  EXPECT_FALSE(player.a->IsDead);
  EXPECT_TRUE(player.a->IsConstrained);
}

// One growl in three is two calls in the same step.
TEST(DimeSounds, TheGrowlDrawsOneOfThreeAndTheFirstPlaysTwoClips) {
  Horned<Dime> f("Dime", false, &dime_states());
  ASSERT_TRUE(f.a->IsSetUp()) << f.a->SetUp();
  const std::set<std::vector<std::string>> want = {{"Dime1", "Dime4"}, {"Dime3"}, {"Dime4"}};
  EXPECT_EQ(outcomes(f, "Growl", 200), want);
}

TEST(DimeMove, StickPushesOnTheRunAndWalkStates) {
  using zevo_test::Along;
  using zevo_test::StickCase;
  const StickCase cases[] = {
      {"Dime", 1, 0.0f, -1.0f, "Run", true, Along::Camera, 0.3f},
      {"Dime", 1, -1.0f, 0.0f, "Run", true, Along::Camera, 1.0f},
      {"Dime", 1, 0.6f, 0.6f, "Walk", true, Along::Camera, 0.3f},
      {"Dime", 0, 0.0f, 1.0f, "WalkAtk", true, Along::Body, 0.3f},
      {"Dime", 0, 0.0f, 1.0f, "StepAtk1", false, Along::Body, 0.3f * 0.2f},
      {"Dime", 0, 0.0f, 0.5f, "RunGrowl", true, Along::Body, 1.0f},
      {"Dime", 0, 0.0f, -0.5f, "Run", true, Along::Body, -0.25f},
      {"Dime", 0, 0.0f, -0.4f, "Run", true, Along::Body, -0.12f},
      {"Dime", 0, 1.0f, 0.0f, "Walk", true, Along::Body, 0.0f},
  };
  for (const StickCase& c : cases) {
    SCOPED_TRACE(std::string(c.state) + " " + std::to_string(c.x) + "," + std::to_string(c.y));
    zevo_test::run_stick<DimeMove>(c, &dime_states());
  }
  // Standing and eating states stop the body's horizontal motion.
  Horned<DimeMove> f("Dime", true, &dime_states());
  f.w.input.controller().set_stick({0.0f, 1.0f});
  for (const char* st : {"Idle1C", "EatA"}) {
    SCOPED_TRACE(st);
    f.body->set_velocity({3.0f, -1.0f, 2.0f});
    f.a->MoveFixedUpdate(f.state(st, 0.5f));
    EXPECT_EQ(f.body->velocity(), (Vec3{0.0f, -1.0f, 0.0f}));
  }
}

TEST(SarcoSounds, AttackDrawsSilentlyTooAndTheSwimSplashesOnlyAtTheSurface) {
  Horned<Sarco> f("Sarco", false, &sarco_states());
  ASSERT_TRUE(f.a->IsSetUp()) << f.a->SetUp();
  const std::set<std::vector<std::string>> atk = {{"Sarco1"}, {"Sarco2"}, {}};
  EXPECT_EQ(outcomes(f, "Atk", 200), atk);

  // The growl of SwimGrowl uses slot 2: the swim splash waits for the next slot.
  f.a->IsOnGround = false;
  f.a->IsOnWater = true;
  f.clear();
  f.a->lastframe = -1.0f;
  f.a->currframe = 2.0f;
  f.a->RunStateChain(f.state("SwimGrowl", 0.1f));
  ASSERT_EQ(f.played().size(), 1u);
  EXPECT_EQ(f.played()[0].clip, "Sarco3");
  f.a->currframe = 3.0f;
  f.a->RunStateChain(f.state("SwimGrowl", 0.2f));
  ASSERT_EQ(f.played().size(), 2u);
  EXPECT_EQ(f.played()[1].clip, "Waterflush");
  // Under water the swim is silent but its slot passes; dying there splashes.
  f.a->IsOnWater = false;
  f.a->IsInWater = true;
  f.clear();
  f.a->currframe = 5.0f;
  f.a->RunStateChain(f.state("Swim", 0.3f));
  EXPECT_TRUE(f.played().empty());
  EXPECT_EQ(f.a->lastframe, 5.0f);
  f.a->IsDead = false;
  f.a->currframe = 12.0f;
  f.a->RunStateChain(f.state("SwimDie", 0.8f));
  ASSERT_EQ(f.played().size(), 1u);
  EXPECT_EQ(f.played()[0].clip, "Largesplash");
  EXPECT_TRUE(f.a->IsDead);
  f.a->currframe = 2.0f;
  f.a->RunStateChain(f.state("SwimDie-", 0.2f));
  EXPECT_FALSE(f.a->IsDead);
}

// The swim direction is read at the start of the step, from the root as the last bends left it; the
// medium pushes along it by "Move" (or sideways along the head), eases the pitch toward "Pitch" x 90.
TEST(SarcoMedium, PushesByMoveAlongTheRootReadFirstAndTheDeadFloat) {
  Horned<Sarco> f("Sarco", false, &sarco_states());
  ASSERT_TRUE(f.a->IsSetUp()) << f.a->SetUp();
  engine::Animator& anm = *f.a->anm;
  f.a->Ang_T = 0.5f;
  engine::Transform& root = zevo_test::bone(*f.a, "Root");
  engine::Transform& head = zevo_test::bone(*f.a, "Head");
  const engine::Quat rest = root.rotation();
  // A positive pitch bends the root's nose down.
  f.a->pitch = 30.0f;
  f.a->ApplyBends();
  const Vec3 bent = root.forward();
  EXPECT_NEAR(bent.y, -0.5f, 1e-3f);
  struct Push {
    int move;
    float force;
    int along;  // 1 the bent root, -1 against it, 2 head right, -2 head left, 0 none
  } pushes[] = {{1, 40, 1}, {-1, 20, -1}, {10, 20, 2}, {-10, 20, -2}, {2, 100, 1}, {7, 100, 1}, {0, 0, 0}};
  for (const Push& p : pushes) {
    SCOPED_TRACE(p.move);
    f.a->IsInWater = true;
    f.a->IsOnWater = f.a->IsOnGround = false;
    f.a->pitch = 0.0f;
    anm.set_int("Move", p.move);
    anm.set_float("Pitch", 1.0f);
    f.body->set_velocity({});
    f.body->set_rotation(engine::Quat::identity());
    f.a->transform().set_rotation(engine::Quat::identity());
    root.set_rotation(engine::Quat::euler(30.0f, 0.0f, 0.0f));
    f.a->ReadSwimDirection();
    root.set_rotation(rest);  // the animator poses the root afresh after the read
    f.a->IsOnLevitation = false;
    f.a->MediumStep();
    const Vec3 side = head.right().normalized();
    const Vec3 dir = p.along == 1 ? bent : p.along == -1 ? -bent : p.along == 2 ? side : p.along == -2 ? -side : Vec3{};
    f.body->set_linear_damping(0.0f);
    f.body->set_rotation(engine::Quat::identity());
    f.a->transform().set_rotation(engine::Quat::identity());
    f.w.world.step_frame(kHornedDt);
    // The push scales with the medium's damping: the water's 1 of the ground's 4.
    EXPECT_NEAR((f.body->velocity() - dir * (p.force * 0.25f * kHornedDt)).length(), 0.0f, 2e-3f)
        << f.body->velocity();
    EXPECT_NEAR(f.a->pitch, 45.0f, 1e-3f) << "half way toward 90 by Ang_T";
    EXPECT_FALSE(anm.get_bool("OnGround"));
    EXPECT_TRUE(f.a->IsOnLevitation);
  }
  // Eating in water does not steer.
  f.a->OnAnm = f.state("SwimEat", 0.5f);
  f.a->pitch = 0.0f;
  f.a->MediumStep();
  EXPECT_FLOAT_EQ(f.a->pitch, 0.0f);

  // Dead in water: no pitch change and no push, yet it floats.
  f.a->Health = 0.0f;
  f.a->pitch = 10.0f;
  f.a->IsInWater = true;
  f.body->set_velocity({});
  anm.set_bool("OnGround", true);
  anm.set_int("Move", 1);
  f.a->IsOnLevitation = false;
  f.a->MediumStep();
  f.w.world.step_frame(kHornedDt);
  EXPECT_FLOAT_EQ(f.a->pitch, 10.0f);
  EXPECT_FALSE(anm.get_bool("OnGround"));
  EXPECT_TRUE(f.a->IsOnLevitation);
  EXPECT_NEAR(f.body->velocity().length(), 0.0f, 1e-4f);

  // At the surface on the ground: the ground branch (levels out, tells the controller); clear of it,
  // the air's (pitch kept, gravity).
  f.a->Health = 100.0f;
  f.a->IsInWater = false;
  f.a->IsOnWater = true;
  f.a->IsOnGround = true;
  f.a->MediumStep();
  EXPECT_FLOAT_EQ(f.a->pitch, 5.0f);
  EXPECT_TRUE(anm.get_bool("OnGround"));
  EXPECT_FLOAT_EQ(f.body->linear_damping(), 4.0f);
  f.a->IsOnGround = false;
  anm.set_bool("OnGround", false);
  f.body->set_velocity({});
  f.a->MediumStep();
  f.body->set_linear_damping(0.0f);
  f.w.world.step_frame(kHornedDt);
  EXPECT_FLOAT_EQ(f.a->pitch, 5.0f);
  EXPECT_FALSE(anm.get_bool("OnGround"));
  EXPECT_LT(f.body->velocity().y, 0.0f) << "sinks";
}

// Dropped above deep water: it falls, goes under and hangs there on its damping alone.
TEST(SarcoMedium, DroppedAboveDeepWaterItSinksAndHangs) {
  zevo_test::ContentWorld w(200.0f, zevo_test::Ground::Varied);
  Sarco* a = w.Spawn<Sarco>("Dinos/Sarco", w.DeepAt() + Vec3{0.0f, 14.0f, 0.0f}, false);
  ASSERT_NE(a, nullptr);
  a->UseAI = false;  // no input: "Move" 0
  w.Seconds(0.1);
  ASSERT_TRUE(a->IsSetUp()) << a->SetUp();
  const float top = a->transform().position().y;
  for (int i = 0; i < 500 && !a->IsInWater; ++i) w.world.step_frame(kHornedDt);
  ASSERT_TRUE(a->IsInWater) << "falls into the sea";
  EXPECT_LT(a->transform().position().y, top);
  w.Seconds(2.0);
  ASSERT_TRUE(a->IsInWater);
  EXPECT_LT(std::abs(a->body->velocity().y), 0.5f) << "hangs";
  a->body->set_velocity({0.0f, 0.0f, 2.0f});
  w.world.step_frame(kHornedDt);
  const float v1 = a->body->velocity().length();
  w.world.step_frame(kHornedDt);
  EXPECT_NEAR(a->body->velocity().length() / v1, 0.98f, 0.01f);
  zevo_test::check_sound(w, *a);
}

// Under water nothing but the frame's guard holds a swimmer up: one carried three below the floor
// is put back with every solid part clear of the ground and its fall stopped, and stays there. The
// crocodile's classes, a shelled and a finned swimmer.
TEST(SwimmerGuard, ASwimmerBelowTheSeabedIsLiftedOntoIt) {
  struct Case {
    const char* name;
    Creature* (*spawn)(zevo_test::ContentWorld& w, Vec3 at);
  };
  const Case cases[] = {
      {"Sarco", [](zevo_test::ContentWorld& w, Vec3 at) -> Creature* { return w.Spawn<Sarco>("Dinos/Sarco", at, false); }},
      {"SarcoMove",
       [](zevo_test::ContentWorld& w, Vec3 at) -> Creature* { return w.Spawn<SarcoMove>("Dinos/SarcoMove", at, true); }},
      {"Came", [](zevo_test::ContentWorld& w, Vec3 at) -> Creature* { return w.Spawn<Came>("Dinos/Came", at, false); }},
      {"Ichthy",
       [](zevo_test::ContentWorld& w, Vec3 at) -> Creature* { return w.Spawn<Ichthy>("Dinos/Ichthy", at, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zevo_test::ContentWorld w(200.0f, zevo_test::Ground::Varied);
    const Vec3 at = w.DeepAt() + Vec3{0.0f, 4.0f, 0.0f};
    Creature* a = c.spawn(w, at);
    ASSERT_NE(a, nullptr);
    a->UseAI = false;
    w.Seconds(1.0);
    ASSERT_TRUE(a->IsInWater);
    // The lowest point of the solid parts against the ground under each.
    auto clearance = [&] {
      float lowest = 1e9f;
      for (const engine::Collider* part : a->body->parts()) {
        const Vec3 low = part->closest_point(part->bounds().center - Vec3::up() * 1000.0f);
        lowest = std::min(lowest, low.y - w.terrain->world_height(low));
      }
      return lowest;
    };
    ASSERT_FALSE(a->body->parts().empty());
    a->body->set_position(w.On(at) + Vec3{0.0f, -3.0f, 0.0f});
    a->body->set_velocity({0.0f, -4.0f, 0.0f});
    w.world.step_frame(kHornedDt);
    EXPECT_GT(clearance(), -0.05f) << "lifted at once";
    EXPECT_GT(a->body->velocity().y, -0.5f) << "its fall stopped";
    w.Seconds(1.0);
    EXPECT_TRUE(a->IsInWater);
    EXPECT_GT(clearance(), -0.05f) << "and kept there";
    zevo_test::check_sound(w, *a);
  }
}

// The player's swim push: along the root (or the camera's heading with the root's climb), the
// player's speed plus 45 out of the water and at its surface, plain when submerged.
TEST(SarcoMove, SwimPushByStickStateAndWater) {
  struct Case {
    const char* state;
    int control;
    float x, y;
    bool submerged, surface;
    float factor;  // of the speed along the heading; 0: no push, the last vector stays
  } cases[] = {
      {"Walk", 0, 0.0f, 1.0f, false, false, 0.5f},        {"Run", 0, 0.0f, 0.5f, false, false, 1.0f},
      {"Swim", 0, 0.0f, 1.0f, false, true, 0.5f},         {"SwimFast", 0, 0.0f, 0.5f, true, false, 1.0f},
      {"SwimFast", 0, 0.0f, 0.49f, true, false, 0.5f},    {"SwimFast", 0, 0.0f, -0.5f, true, false, -0.25f},
      {"Swim-", 0, 0.0f, -1.0f, true, false, -0.3f},      {"SwimFast", 0, 1.0f, 0.0f, true, false, 0.0f},
      {"SwimFast", 1, 0.0f, 0.5f, true, false, 0.5f},     {"SwimFast", 1, 0.0f, 0.51f, true, false, 1.0f},
      {"SwimAtk", 1, -0.9f, 0.1f, true, false, 0.5f},     {"RunGrowl", 1, 0.0f, -0.6f, false, false, 1.0f},
  };
  Horned<SarcoMove> f("Sarco", true, &sarco_states());
  ASSERT_TRUE(f.a->IsSetUp()) << f.a->SetUp();
  ASSERT_TRUE(f.a->IsControlled());
  f.w.camNode->transform().set_rotation(engine::Quat::euler(0.0f, 90.0f, 0.0f));
  const float speed = Player::Instance->Speed();
  ASSERT_GT(speed, 0.0f);
  // A swimmer pitched up 30 degrees.
  const Vec3 dir = engine::Quat::euler(-30.0f, 0.0f, 0.0f) * Vec3::forward();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.state) + " " + std::to_string(c.x) + "," + std::to_string(c.y));
    PlayerPrefsKey::MoveControlType = c.control;
    f.a->IsInWater = c.submerged;
    f.a->IsOnWater = c.surface;
    f.a->IsOnGround = !c.submerged && !c.surface;
    f.a->MoveVec = {9.0f, 9.0f, 9.0f};
    f.w.input.controller().set_stick({c.x, c.y});
    f.a->MoveFixedUpdate(f.state(c.state, 0.3f), dir);
    PlayerPrefsKey::MoveControlType = 0;
    if (c.factor == 0.0f) {
      EXPECT_EQ(f.a->MoveVec, (Vec3{9.0f, 9.0f, 9.0f}));
      continue;
    }
    const float s = (c.submerged ? speed : speed + 45.0f) * std::abs(c.factor);
    Vec3 want = dir * (c.factor < 0.0f ? -s : s);
    if (c.control == 1) {
      const float yaw = std::atan2(c.x, c.y) + 90.0f * engine::kDeg2Rad;
      want = Vec3{std::sin(yaw), dir.y, std::cos(yaw)} * s;
    }
    EXPECT_NEAR((f.a->MoveVec - want).length(), 0.0f, 1e-3f) << f.a->MoveVec;
  }
  // Gliding, eating and dying clear the horizontal velocity, whatever the stick does.
  f.w.input.controller().set_stick({0.0f, 1.0f});
  for (const char* st : {"SwimGlide", "EatA", "SwimDie", "Die1"}) {
    SCOPED_TRACE(st);
    f.body->set_velocity({3.0f, -1.0f, 2.0f});
    f.a->MoveFixedUpdate(f.state(st, 0.5f), dir);
    EXPECT_EQ(f.body->velocity(), (Vec3{0.0f, -1.0f, 0.0f}));
  }
}

namespace {

// The head's yaw after one physics step in which the animal looks at a point far to its right, from
// a straight head: on the ground or submerged.
template <class T>
float head_yaw_after_a_step(const char* prefix, bool player, const std::vector<std::string>& states, bool onGround) {
  Horned<T> f(prefix, player, &states);
  EXPECT_TRUE(f.a->IsSetUp()) << f.a->SetUp();
  T& a = *f.a;
  a.IsOnGround = onGround;
  a.IsInWater = !onGround;
  a.headX = a.headY = a.spineX = a.spineY = 0.0f;
  a.HeadPos = a.transform().position() + Vec3{0.0f, 1.0f, 2.0f};
  a.lookTGT = a.HeadPos + Vec3{20.0f, 0.0f, 0.0f};
  a.loop = 1;  // the look target stands while the AI waits
  a.on_fixed_step();
  return a.headX;
}

}  // namespace

// The AI's Sarcosuchus follows what it looks at with its head only while it stands on the ground;
// its player's animal and the Dimetrodon (either class) turn the head wherever they are.
TEST(SprawlerHead, OnlyTheAiSarcosuchusKeepsItsHeadStillOffTheGround) {
  struct Case {
    const char* name;
    float (*yaw)(bool onGround);
    bool turnsOffGround;
  };
  const Case cases[] = {
      {"Sarco", [](bool g) { return head_yaw_after_a_step<Sarco>("Sarco", false, sarco_states(), g); }, false},
      {"SarcoMove", [](bool g) { return head_yaw_after_a_step<SarcoMove>("Sarco", true, sarco_states(), g); }, true},
      {"Dime", [](bool g) { return head_yaw_after_a_step<Dime>("Dime", false, dime_states(), g); }, true},
      {"DimeMove", [](bool g) { return head_yaw_after_a_step<DimeMove>("Dime", true, dime_states(), g); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The head steps toward the target by at most t = 0.5 degrees a step.
    EXPECT_NEAR(std::abs(c.yaw(true)), 0.5f, 1e-4f) << "on the ground";
    const float off = c.yaw(false);
    if (c.turnsOffGround) {
      EXPECT_NEAR(std::abs(off), 0.5f, 1e-4f) << "submerged";
    } else {
      EXPECT_NEAR(off, 0.0f, 1e-4f) << "submerged: the head follows the body";
    }
  }
}
