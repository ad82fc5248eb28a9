// The shelled swimmers: the posture the AI takes by its behaviour, the pushes plain and inverted, the
// medium, the jet of the idle state, the model's turn after animation and the player's push and aim.

#include <gtest/gtest.h>

#include <cmath>

#include "game/creatures/flyers_swimmers/came.hpp"
#include "tests/game/creatures/flyers_swimmers/fin_fixture.hpp"

using engine::Quat;
using engine::Vec3;
using zevo_test::FinRig;

namespace {

bool near3(Vec3 a, Vec3 b, float eps = 1e-3f) { return engine::near(a, b, eps); }

template <class T>
engine::Transform& root_bone(FinRig<T>& r) {
  return r.a->Root->transform();
}

// The shell turned so that its up axis, the head's right axis and the body's own axes all differ.
template <class T>
void turn_bones(FinRig<T>& r) {
  root_bone(r).set_rotation(Quat::euler(-60.0f, 20.0f, 10.0f));
  r.a->Head->transform().set_rotation(Quat::euler(0.0f, 35.0f, 25.0f));
}

template <class T>
void alive_in_water(FinRig<T>& r) {
  r.a->Health = 100.0f;
  r.a->IsInWater = true;
  r.a->IsOnGround = false;
  r.a->IsOnWater = false;
}

}  // namespace

TEST(ShellSwimmers, EveryClassSetsUpOnItsSkeleton) {
  EXPECT_EQ(FinRig<Came>("Came").a->SetUp(), "");
  EXPECT_EQ(FinRig<CameMove>("Came", true).a->SetUp(), "");
  EXPECT_EQ(FinRig<Ammo>("Ammo").a->SetUp(), "");
}

TEST(ShellSwimmers, TheAiInvertsWhileItHuntsFeedsOrFights) {
  struct Case {
    const char* behaviour;
    bool inverted;
  };
  for (const Case& c : {Case{"ToHunt", true}, Case{"ToFood", true}, Case{"Battle", true}, Case{"Contest", false},
                        Case{"Hunt", true}, Case{"Repos", false}}) {
    SCOPED_TRACE(c.behaviour);
    FinRig<Came> r("Came");
    alive_in_water(r);
    r.a->UseAI = true;
    r.a->OnInvert = !c.inverted;
    r.a->behavior = c.behaviour;
    r.a->MediumStep();
    EXPECT_EQ(r.a->OnInvert, c.inverted);
  }
  // The player's posture is the input's: the behaviour leaves it.
  FinRig<CameMove> p("Came", true);
  alive_in_water(p);
  p.a->OnInvert = true;
  p.a->behavior = "Contest";
  p.a->MediumStep();
  EXPECT_TRUE(p.a->OnInvert);
}

TEST(ShellSwimmers, GettingUpEndsTheCameroceratsPostureNotTheAmmonites) {
  auto rise = [](auto&& r) {
    r.a->IsDead = true;
    r.a->OnInvert = true;
    r.a->RunStateChain(r.state("Die-", 0.5f));
    EXPECT_FALSE(r.a->IsDead);
    return r.a->OnInvert;
  };
  EXPECT_FALSE(rise(FinRig<Came>("Came")));
  EXPECT_TRUE(rise(FinRig<Ammo>("Ammo")));
}

// The AI's push by "Move" (damping 1, speed 1: a quarter of the force), along f = -u plain and +u
// inverted; inverted, both sideways pushes change side.
TEST(ShellSwimmers, PushByMovePlainAndInverted) {
  struct Case {
    int move;
    float force;
    int plain;  // 1 along f, -1 against it, 2 the head's right axis, -2 against it, 0 none
    int inverted;
  };
  const Case cases[] = {{1, 25, 1, 1}, {-1, 25, -1, -1}, {10, 25, 2, -2}, {-10, 25, -2, 2}, {2, 50, 1, 1}, {0, 0, 0, 0}};
  for (bool inverted : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "Move " << c.move << (inverted ? " inverted" : ""));
      FinRig<Ammo> r("Ammo");
      turn_bones(r);
      alive_in_water(r);
      r.a->UseAI = false;
      r.a->OnInvert = inverted;
      const Vec3 u = root_bone(r).up();
      const Vec3 hr = r.a->Head->transform().right();
      r.a->ReadSwimDirection();
      EXPECT_TRUE(near3(r.a->SwimDir(), inverted ? u : -u));
      r.a->OnAnm = r.state("Swim", 0.3f);
      r.set_move(c.move);
      r.a->MediumStep();
      EXPECT_TRUE(r.a->IsOnLevitation);
      const int d = inverted ? c.inverted : c.plain;
      const Vec3 f = inverted ? u : -u;
      const Vec3 dir = d == 1 ? f : d == -1 ? -f : d == 2 ? hr : d == -2 ? -hr : Vec3{};
      EXPECT_TRUE(near3(r.pushed(), dir * (c.force / 4.0f))) << r.body->velocity().x;
    }
}

TEST(ShellSwimmers, MediumByPostureStateAndLife) {
  struct Case {
    const char* name;
    bool in_water, on_ground, on_water, alive, inverted;
    const char* state;
    float pitch;  // after one step from 0 with "Pitch" 0.5 and Ang_T 0.25
    bool levitates, turned, jumps, on_ground_param;
    float damping;
  };
  const Case cases[] = {
      {"swimming", true, false, false, true, false, "Swim", 11.25f, true, true, false, false, 1.0f},
      {"swimming inverted", true, false, false, true, true, "Swim", -11.25f, true, true, false, false, 1.0f},
      {"hiding", true, false, false, true, false, "ToHide", 0.0f, false, false, false, false, 1.0f},
      {"emerging", true, false, false, true, false, "ToHide-", 0.0f, false, false, false, false, 1.0f},
      {"dead in water", true, false, false, false, false, "Die", 0.0f, false, false, false, false, 1.0f},
      {"at the surface on the ground", false, true, true, true, false, "OnGround", 0.0f, false, false, false, true, 4.0f},
      {"airborne inverted", false, false, false, true, true, "Swim", 11.25f, false, true, true, false, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FinRig<Came> r("Came");
    r.a->UseAI = false;
    r.a->Health = c.alive ? 100.0f : 0.0f;
    r.a->OnInvert = c.inverted;
    r.a->OnAnm = r.state(c.state, 0.3f);
    r.set_pitch(0.5f);
    r.set_move(1);
    r.anm->set_bool(r.anm->parameter("OnGround"), !c.on_ground_param);
    r.root->transform().set_rotation(Quat::euler(0.0f, 40.0f, 0.0f));
    r.a->ReadSwimDirection();
    r.a->IsInWater = c.in_water;
    r.a->IsOnGround = c.on_ground;
    r.a->IsOnWater = c.on_water;
    r.a->MediumStep();
    EXPECT_FLOAT_EQ(r.a->pitch, c.pitch);
    EXPECT_EQ(r.a->IsOnLevitation, c.levitates);
    EXPECT_EQ(r.a->OnJump, c.jumps);
    EXPECT_EQ(r.on_ground(), c.on_ground_param);
    EXPECT_FLOAT_EQ(r.body->linear_damping(), c.damping);
    // Toward normAng (level): the yaw of 40 degrees shrinks only when the body turns.
    const float yaw = r.root->transform().euler_angles().y;
    if (c.turned) {
      EXPECT_LT(yaw, 39.0f);
    } else {
      EXPECT_NEAR(yaw, 40.0f, 1e-3f);
    }
    if (c.in_water && !c.levitates) {
      EXPECT_TRUE(near3(r.pushed(), {}));
    }
  }
}

// The idle state's jet: along f while submerged and before 40 % of the state; its sounds at 5 and 10
// either way; the jet leaves slot 2 open.
TEST(ShellSwimmers, IdleJet) {
  struct Case {
    const char* name;
    bool in_water, inverted;
    float nt;
    bool jets;
  };
  for (const Case& c : {Case{"submerged early", true, false, 0.3f, true}, Case{"inverted", true, true, 0.3f, true},
                        Case{"late", true, false, 0.5f, false}, Case{"on land", false, false, 0.3f, false}}) {
    SCOPED_TRACE(c.name);
    FinRig<Came> r("Came");
    turn_bones(r);
    r.a->Health = 100.0f;
    r.a->IsInWater = c.in_water;
    r.a->IsOnGround = !c.in_water;
    r.a->OnInvert = c.inverted;
    r.a->ReadSwimDirection();
    r.body->set_linear_damping(1.0f);
    r.a->currframe = 2.0f;
    r.a->lastframe = 0.0f;
    r.a->RunStateChain(r.state("IdleC", c.nt));
    const Vec3 f = r.a->SwimDir();
    EXPECT_TRUE(near3(r.pushed(), c.jets ? f * 15.0f : Vec3{}));
    EXPECT_EQ(r.a->lastframe, 0.0f);
    r.a->PlaySound("Atk", 2);
    EXPECT_EQ(r.a->lastframe, 2.0f);
    for (float slot : {5.0f, 10.0f}) {
      r.a->currframe = slot;
      r.a->RunStateChain(r.state("IdleC", c.nt));
      EXPECT_EQ(r.a->lastframe, slot);
    }
  }
}

TEST(ShellSwimmers, InvertedSpineBendChangesSign) {
  FinRig<Came> r("Came");
  r.a->spineY = 7.0f;
  r.a->AfterHeadTurn();
  EXPECT_EQ(r.a->spineY, 7.0f);
  r.a->OnInvert = true;
  r.a->AfterHeadTurn();
  EXPECT_EQ(r.a->spineY, -7.0f);
}

// The animator poses the root anew every frame; the turn after it is by the whole of `reverse`, about
// the vertical through the object.
TEST(ShellSwimmers, ModelTurnsOverByAngT) {
  FinRig<Came> r("Came");
  r.root->transform().set_position({3.0f, 0.0f, 2.0f});
  r.a->Ang_T = 0.25f;
  auto frame = [&] {
    root_bone(r).set_local_position({0.0f, 0.0f, 1.0f});
    root_bone(r).set_local_rotation(Quat::identity());
    r.a->TurnModel();
  };
  r.a->OnInvert = true;
  frame();
  EXPECT_FLOAT_EQ(r.a->reverse, 45.0f);
  const Quat q = Quat::angle_axis(45.0f, Vec3::up());
  EXPECT_TRUE(near3(root_bone(r).position(), Vec3{3.0f, 0.0f, 2.0f} + q * Vec3{0.0f, 0.0f, 1.0f}));
  EXPECT_TRUE(near3(root_bone(r).forward(), q * Vec3::forward()));
  frame();
  const float halfway = r.a->reverse;
  EXPECT_FLOAT_EQ(halfway, 78.75f);
  // Dropped halfway: back from where it stands.
  r.a->OnInvert = false;
  frame();
  EXPECT_FLOAT_EQ(r.a->reverse, halfway * 0.75f);
  r.a->OnInvert = true;
  for (int i = 0; i < 60; ++i) frame();
  EXPECT_NEAR(r.a->reverse, 180.0f, 1e-3f);
  EXPECT_TRUE(near3(root_bone(r).position(), {3.0f, 0.0f, 1.0f}));
  EXPECT_TRUE(near3(root_bone(r).forward(), -Vec3::forward()));
}

namespace {

// The shell pitched so that its negated up axis points ahead and `down` degrees below.
void aim_shell(FinRig<CameMove>& r, float down) {
  root_bone(r).set_rotation(Quat::euler(-90.0f + down, 0.0f, 0.0f));
  r.a->ReadSwimDirection();
}

Vec3 stick_push(FinRig<CameMove>& r, const char* state, engine::Vec2 stick, bool in_water) {
  r.a->IsInWater = in_water;
  r.a->IsOnGround = !in_water;
  r.a->IsOnWater = false;
  r.input.controller().set_stick(stick);
  r.body->set_velocity({0.0f, -1.0f, 0.0f});
  r.a->SwimMove(r.state(state, 0.3f));
  return r.a->MoveVec;
}

}  // namespace

TEST(ShellPlayer, StickPushByStateMediumAndControl) {
  FinRig<CameMove> r("Came", true);
  ASSERT_TRUE(r.a->IsControlled());
  aim_shell(r, 30.0f);
  const Vec3 d = -r.a->UpAxis();
  ASSERT_LT(d.y, -0.4f);
  // Inverted or not, the stick drives along minus the shell's up axis.
  r.a->OnInvert = true;
  EXPECT_TRUE(near3(stick_push(r, "SwimFast", {0, 1}, true), d * 20.0f));
  EXPECT_TRUE(near3(stick_push(r, "Swim", {0, 1}, true), d * 6.0f));
  // Out of the water: no vertical part.
  const Vec3 land = stick_push(r, "Swim", {0, 1}, false);
  EXPECT_FLOAT_EQ(land.y, 0.0f);
  EXPECT_NEAR(land.z, d.z * 6.0f, 1e-4f);
  // Stranded, the stick does nothing: the horizontal velocity stops.
  EXPECT_EQ(stick_push(r, "OnGround", {0, 1}, false), (Vec3{0.0f, -1.0f, 0.0f}));

  // Camera-relative, fast: half the stick is still slow, past half is full.
  aim_shell(r, 0.0f);
  PlayerPrefsKey::MoveControlType = 1;
  const float half = stick_push(r, "SwimFast", {0, 0.5f}, true).length();
  const float past = stick_push(r, "SwimFast", {0, 0.51f}, true).length();
  PlayerPrefsKey::MoveControlType = 0;
  EXPECT_NEAR(half, 0.3f * 20.0f, 1e-3f);
  EXPECT_NEAR(past, 20.0f, 1e-3f);
}

TEST(ShellPlayer, StrandedStatePushesForward) {
  FinRig<CameMove> r("Came", true);
  r.a->Health = 100.0f;
  r.medium(false, true);
  r.input.controller().set_stick({0.0f, 1.0f});
  const engine::StateInfo s = r.state("OnGround", 0.3f);
  r.a->SwimMove(s);
  r.a->RunStateChain(s);
  EXPECT_TRUE(r.a->OnReset);
  EXPECT_TRUE(near3(r.pushed(), r.root->transform().forward() * 40.0f));
}

TEST(ShellPlayer, AttackTurnsTheBodyAwayFromItsTarget) {
  struct Case {
    const char* name;
    bool target, can_x, on_self;
    bool turns;
  };
  for (const Case& c : {Case{"target", true, true, false, true}, Case{"no target", false, true, false, false},
                        Case{"stick off centre", true, false, false, false},
                        Case{"target on itself", true, true, true, false}}) {
    SCOPED_TRACE(c.name);
    FinRig<CameMove> r("Came", true);
    engine::Node* prey = r.world.create_node("Prey");
    prey->transform().set_position(c.on_self ? Vec3{} : Vec3{10.0f, 0.0f, 0.0f});
    r.a->objTGT = c.target ? engine::Handle<engine::Node>(prey) : engine::Handle<engine::Node>();
    r.a->CanXValue = c.can_x;
    for (int i = 0; i < 80; ++i) r.a->RunStateChain(r.state("Atk", 0.3f));
    EXPECT_TRUE(r.a->OnAttack);
    const Vec3 f = r.root->transform().forward();
    EXPECT_FALSE(std::isnan(f.x));
    // The bearing of the target is +x: settled, the body faces -x.
    EXPECT_TRUE(near3(f, c.turns ? Vec3{-1.0f, 0.0f, 0.0f} : Vec3::forward())) << f.x << " " << f.z;
  }
}
