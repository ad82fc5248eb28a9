// The flyers: the state chain's pushes and flags for each member (lift, flight, hover, ground rows, the
// stops of a death), the pitch the flight aims at, the sounds and the fall's cry, the media (water,
// ground, air, a dead body aloft), the wind loop, the set-up's refusals and the bends.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tests/game/creatures/flyers_swimmers/flyer_fixture.hpp"

using engine::Vec3;
using zevo_test::FlyerRig;
using zevo_test::FlyerShape;
using zevo_test::kFlyerDt;

namespace {

struct Member {
  std::string prefix;
  float walk, run, back, strafe;
  float flight_base, flight_gain;
  bool die2_stops;
};

const std::vector<Member>& members() {
  static const std::vector<Member> m = {
      {"Quet", 20, 100, 10, 16, 200, 100, true},
      {"Ptera", 10, 100, 5, 8, 200, 100, true},
      {"Dimo", 10, 40, 5, 8, 100, 50, false},
  };
  return m;
}

FlyerShape shape_of(const std::string& prefix) {
  return prefix == "Dimo" ? FlyerShape{4, 6, 2, true} : FlyerShape{7, 0, 3, true};
}

// Runs `check` on the AI rig of the member.
template <class F>
void with_ai(const Member& m, F check) {
  if (m.prefix == "Quet") {
    FlyerRig<Quet> f(m.prefix, shape_of(m.prefix));
    check(f);
  } else if (m.prefix == "Ptera") {
    FlyerRig<Ptera> f(m.prefix, shape_of(m.prefix));
    check(f);
  } else {
    FlyerRig<Dimo> f(m.prefix, shape_of(m.prefix));
    check(f);
  }
}

// One chain step: state, nt, "Pitch", "Move", standing or aloft -> the push (world axes, the body
// facing +z; in units of force), the flags of the step.
struct PushCase {
  const char* state;
  float nt;
  float pitch;
  int move;
  bool ground;
  Vec3 push;
  bool levitation, jump, attack;
};

std::vector<PushCase> push_cases(const Member& m) {
  const Vec3 fwd{0, 0, 1}, up{0, 1, 0}, right{1, 0, 0};
  const float f0 = m.flight_base, f1 = m.flight_base + m.flight_gain;
  return {
      {"IdleA", 0.3f, 0, 0, true, {}, false, false, false},
      {"Walk", 0.3f, 0, 1, true, fwd * m.walk, false, false, false},
      {"Run", 0.3f, 0, 2, true, fwd * m.run, true, false, false},
      {"RunToFlight", 0.3f, 0, 2, true, fwd * m.run, true, false, false},
      {"Walk-", 0.3f, 0, -1, true, fwd * -m.back, false, false, false},
      {"Strafe+", 0.3f, 0, -10, true, right * m.strafe, false, false, false},
      {"Strafe-", 0.3f, 0, 10, true, right * -m.strafe, false, false, false},
      // The lift starts above half the take-off.
      {"Takeoff", 0.5f, 0, 0, true, {}, false, false, false},
      {"Takeoff", 0.6f, 0, 0, true, up * 50.0f, true, true, false},
      // The flight axis is the body's forward; the push grows with |"Pitch"| either way.
      {"Flight", 0.3f, 0, 2, false, fwd * f0, true, false, false},
      {"Flight", 0.3f, 1, 2, false, fwd * f1, true, false, false},
      {"Glide", 0.3f, -1, 2, false, fwd * f1, true, false, false},
      {"GlideGrowl", 0.3f, 2, 2, false, fwd * (m.flight_base + 2 * m.flight_gain), true, false, false},
      // The hover: the vertical push against "Pitch", the horizontal ones by "Move".
      {"Statio", 0.3f, 0, 0, false, {}, true, false, false},
      {"Statio", 0.3f, 0.5f, 0, false, up * -50.0f, true, false, false},
      {"StatioGrowl", 0.3f, -0.5f, 1, false, up * 50.0f + fwd * 100.0f, true, false, false},
      {"IdleD", 0.3f, 0, 3, false, fwd * 100.0f, true, false, false},
      {"Statio", 0.3f, 0, -1, false, fwd * -100.0f, true, false, false},
      {"Statio", 0.3f, 0, -10, false, right * 100.0f, true, false, false},
      {"Statio", 0.3f, 0, 10, false, right * -100.0f, true, false, false},
      {"Statio", 0.3f, 0, 4, false, {}, true, false, false},
      {"Statio", 0.3f, 0, 5, false, {}, true, false, false},
      {"FlyAtk", 0.3f, 0, 0, false, {}, true, false, true},
      {"FlyAtk", 0.3f, 0, 0, true, up * 50.0f, true, false, true},
      {"Landing", 0.3f, 0, 0, true, {}, true, false, false},
      {"Fall", 0.3f, 0, 0, false, {}, true, false, false},
      {"EatA", 0.3f, 0, 0, true, {}, false, false, false},
      {"Sleep", 0.3f, 0, 0, true, {}, false, false, false},
  };
}

}  // namespace

TEST(FlyerChain, PushesAndFlagsOfEachMember) {
  for (const Member& m : members()) {
    SCOPED_TRACE(m.prefix);
    with_ai(m, [&](auto& f) {
      ASSERT_TRUE(f.a->IsSetUp()) << f.a->SetUp();
      for (const PushCase& c : push_cases(m)) {
        SCOPED_TRACE(std::string(c.state) + " nt " + std::to_string(c.nt) + " Pitch " + std::to_string(c.pitch) +
                     " Move " + std::to_string(c.move));
        f.a->IsOnLevitation = f.a->OnJump = f.a->OnAttack = false;
        f.a->IsOnGround = c.ground;
        f.anm->set_float("Pitch", c.pitch);
        f.anm->set_int("Move", c.move);
        const Vec3 v = f.push(c.state, c.nt);
        EXPECT_NEAR((v - c.push * kFlyerDt).length(), 0.0f, 1e-3f) << v;
        EXPECT_EQ(f.a->IsOnLevitation, c.levitation);
        EXPECT_EQ(f.a->OnJump, c.jump);
        EXPECT_EQ(f.a->OnAttack, c.attack);
      }
    });
  }
}

TEST(FlyerChain, FlightAimsThePitchAndRollAndTheHoverLevelsOut) {
  FlyerRig<Quet> f("Quet", shape_of("Quet"));
  ASSERT_TRUE(f.a->IsSetUp()) << f.a->SetUp();
  f.a->IsOnGround = false;
  // Ang_T 1: the body takes the aim at once. "Pitch" is clamped to -0.75..1 before it is scaled by 90.
  const std::vector<std::pair<float, float>> aims = {{-0.8f, -67.5f}, {-0.75f, -67.5f}, {0.5f, 45.0f}, {2.0f, 90.0f}};
  for (const auto& [p, want] : aims) {
    SCOPED_TRACE(p);
    f.a->pitch = 0.0f;
    f.a->spineX = 1.5f;
    f.anm->set_float("Pitch", p);
    f.push("Flight", 0.3f);
    EXPECT_NEAR(f.a->pitch, want, 1e-4f);
    EXPECT_NEAR(f.a->roll, -15.0f, 1e-4f);
  }
  // With a slower turn the aim is approached by the clamped Ang_T share.
  f.a->Ang_T = 0.25f;
  f.a->pitch = 0.0f;
  f.anm->set_float("Pitch", 1.0f);
  f.push("Glide", 0.3f);
  EXPECT_NEAR(f.a->pitch, 22.5f, 1e-4f);
  f.a->pitch = 40.0f;
  f.a->roll = -8.0f;
  f.push("Statio", 0.3f);
  EXPECT_NEAR(f.a->pitch, 30.0f, 1e-4f);
  EXPECT_NEAR(f.a->roll, -6.0f, 1e-4f);
}

TEST(FlyerChain, DeathStopsTheLargeMembersButNotTheDimorphodon) {
  for (const Member& m : members()) {
    SCOPED_TRACE(m.prefix);
    with_ai(m, [&](auto& f) {
      f.a->IsOnGround = false;
      const Vec3 v0{1.0f, -2.0f, 3.0f};
      const Vec3 v = f.push("Die2", 0.3f, v0);
      EXPECT_EQ(v, m.die2_stops ? Vec3{} : v0);
      EXPECT_TRUE(f.a->OnReset);
    });
  }
}

TEST(FlyerSounds, EventsClipsAndTheFallsCry) {
  FlyerRig<Quet> f("Quet", shape_of("Quet"));
  struct Case {
    const char* state;
    float nt;
    int slot;
    bool dead;
    std::vector<std::string> clips;  // "A|B": either
  };
  const std::vector<Case> cases = {
      {"Walk", 0.3f, 12, false, {"Medstep"}},
      {"Run", 0.3f, 7, false, {"Sniff2"}},
      {"Die1", 0.3f, 1, false, {"Quet2"}},
      {"Die1", 0.3f, 11, false, {"Bigstep"}},
      {"Die1", 0.3f, 11, true, {}},
      {"Die2", 0.3f, 0, false, {"Bigstep"}},
      {"FlightGrowl", 0.3f, 5, false, {"Sniff2"}},
      {"GlideGrowl", 0.3f, 2, false, {"Quet2"}},
      {"FlyAtk", 0.3f, 7, false, {"Bigstep"}},
      {"IdleB", 0.3f, 10, false, {"Bigstep"}},
      {"EatA", 0.3f, 1, false, {"Swallow"}},
      {"EatB", 0.3f, 0, false, {"Medstep"}},
      {"Sleep", 0.3f, 1, false, {"Idlecarn"}},
      // The fall's cry sounds in every step of its first tenth, whatever the slot.
      {"Fall", 0.05f, 9, false, {"Quet2"}},
      {"Fall", 0.1f, 9, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.state) + " slot " + std::to_string(c.slot));
    f.clear();
    f.a->IsDead = c.dead;
    f.a->IsOnGround = true;
    f.a->currframe = static_cast<float>(c.slot);
    f.a->lastframe = -1.0f;
    f.a->RunStateChain(f.state(c.state, c.nt));
    const auto got = f.played();
    ASSERT_EQ(got.size(), c.clips.size());
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_NE(("|" + c.clips[i] + "|").find("|" + got[i].clip + "|"), std::string::npos) << got[i].clip;
  }
  // Twice in a row at the same slot: the gated events once, the cry every time.
  f.clear();
  f.a->currframe = 9.0f;
  f.a->lastframe = -1.0f;
  for (int i = 0; i < 3; ++i) f.a->RunStateChain(f.state("Fall", 0.02f));
  EXPECT_EQ(f.played().size(), 3u);
  // In the air a step sets the slot without a clip.
  f.clear();
  f.a->IsOnGround = false;
  f.a->currframe = 5.0f;
  f.a->lastframe = -1.0f;
  f.a->PlaySound("Step", 5);
  EXPECT_TRUE(f.played().empty());
  EXPECT_EQ(f.a->lastframe, 5.0f);
}

TEST(FlyerSounds, TheAttackCryIsSilentOnHalfTheDrawsOfTheAiOnly) {
  auto draws = [](auto& f) {
    std::multiset<std::string> seen;
    int silent = 0;
    for (int i = 0; i < 200; ++i) {
      f.clear();
      f.a->currframe = static_cast<float>(i % 16);
      f.a->lastframe = -1.0f;
      f.a->PlaySound("Atk", i % 16);
      const auto p = f.played();
      if (p.empty()) ++silent;
      for (const auto& c : p) seen.insert(c.clip);
      EXPECT_EQ(f.a->lastframe, f.a->currframe);
    }
    return std::make_pair(seen, silent);
  };
  FlyerRig<Quet> ai("Quet", shape_of("Quet"));
  const auto [ai_seen, ai_silent] = draws(ai);
  EXPECT_GT(ai_silent, 50);
  EXPECT_LT(ai_silent, 150);
  EXPECT_EQ(std::set<std::string>(ai_seen.begin(), ai_seen.end()), (std::set<std::string>{"Quet1", "Quet3"}));
  FlyerRig<QuetMove> player("Quet", shape_of("Quet"), true);
  const auto [pl_seen, pl_silent] = draws(player);
  EXPECT_EQ(pl_silent, 0);
  EXPECT_EQ(std::set<std::string>(pl_seen.begin(), pl_seen.end()), (std::set<std::string>{"Quet1", "Quet3"}));
  // The Dimorphodon's attack cries are its first and second clip.
  FlyerRig<Dimo> dimo("Dimo", shape_of("Dimo"));
  const auto [d_seen, d_silent] = draws(dimo);
  EXPECT_EQ(std::set<std::string>(d_seen.begin(), d_seen.end()), (std::set<std::string>{"Dimo1", "Dimo2"}));
}

TEST(FlyerMedium, WaterGroundAirAndADeadBodyAloft) {
  FlyerRig<Ptera> f("Ptera", shape_of("Ptera"));
  // In water the animator's "Move" is forced to a walk whatever was written.
  f.a->IsOnGround = false;
  f.a->IsInWater = true;
  f.anm->set_int("Move", 2);
  f.a->MediumStep();
  EXPECT_EQ(f.anm->get_int("Move"), 1);
  EXPECT_EQ(f.body->linear_damping(), 4.0f);
  f.a->IsInWater = false;

  // On the ground the pitch and roll lose a tenth each step: less than a tenth is left after 22.
  f.a->IsOnGround = true;
  f.a->pitch = 60.0f;
  f.a->roll = -20.0f;
  for (int i = 0; i < 21; ++i) f.a->MediumStep();
  EXPECT_GT(f.a->pitch, 6.0f);
  f.a->MediumStep();
  EXPECT_LT(f.a->pitch, 6.0f);
  EXPECT_GT(f.a->roll, -2.0f);
  EXPECT_EQ(f.body->linear_damping(), 4.0f);

  // Aloft and alive: damping 1 and no gravity, so a hover with "Pitch" 0 and "Move" 0 keeps its
  // height while its speed decays.
  f.a->IsOnGround = false;
  f.anm->set_float("Pitch", 0.0f);
  f.anm->set_int("Move", 0);
  f.body->set_position({0.0f, 40.0f, 0.0f});
  f.body->set_velocity({5.0f, 0.0f, 0.0f});
  for (int i = 0; i < 25; ++i) {
    f.a->MediumStep();
    f.a->RunStateChain(f.state("Statio", 0.3f));
    f.world.step_frame(kFlyerDt);
  }
  EXPECT_EQ(f.body->linear_damping(), 1.0f);
  EXPECT_NEAR(f.body->position().y, 40.0f, 1e-3f);
  EXPECT_LT(f.body->velocity().x, 5.0f * 0.75f);
  EXPECT_GT(f.body->velocity().x, 0.0f);

  // A dead body aloft falls.
  f.a->Health = 0.0f;
  for (int i = 0; i < 10; ++i) {
    f.a->MediumStep();
    f.world.step_frame(kFlyerDt);
  }
  EXPECT_LT(f.body->velocity().y, 0.0f);
  EXPECT_LT(f.body->position().y, 40.0f);
}

TEST(FlyerMedium, TheWindLoopFollowsTheLevitationAndTheSpeed) {
  FlyerRig<Quet> f("Quet", shape_of("Quet"));
  engine::AudioSource* wind = f.a->source[2].get();
  f.a->size = 2.0f;
  f.body->set_velocity({0.0f, 0.0f, 40.0f});
  f.a->IsOnLevitation = true;
  f.a->AfterChain();
  EXPECT_TRUE(wind->is_playing());
  // |v| / (size x 40)
  EXPECT_NEAR(wind->volume(), 0.5f, 1e-5f);
  EXPECT_NEAR(wind->pitch(), 0.5f, 1e-5f);
  f.a->IsOnLevitation = false;
  f.a->AfterChain();
  EXPECT_TRUE(wind->is_paused());
  f.a->IsOnLevitation = true;
  f.body->set_velocity({0.0f, 0.0f, 16.0f});
  f.a->AfterChain();
  EXPECT_TRUE(wind->is_playing());
  EXPECT_NEAR(wind->volume(), 0.2f, 1e-5f);
}

TEST(FlyerSetUp, RefusesWhatTheStepsWouldFailOn) {
  struct Case {
    std::string prefix;
    FlyerShape shape;
    float yaw_max;
    const char* missing;  // nullptr: accepted
  };
  const std::vector<Case> cases = {
      {"Quet", {7, 0, 3, true}, 25.0f, nullptr},
      {"Quet", {7, 0, 2, true}, 25.0f, "audio source 2"},
      {"Ptera", {7, 0, 2, true}, 25.0f, "audio source 2"},
      {"Dimo", {4, 6, 2, true}, 25.0f, nullptr},  // no wind loop: two sources suffice
      {"Quet", {7, 0, 3, true}, 0.0f, "Yaw_Max"},
      {"Dimo", {4, 6, 2, false}, 25.0f, "child 1 of bone"},
      {"Dimo", {4, 5, 2, true}, 25.0f, "bone Tail5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix + (c.missing ? std::string(" ") + c.missing : ""));
    auto check = [&](auto& f) {
      const std::string err = f.a->SetUp();
      if (!c.missing) {
        EXPECT_EQ(err, "");
        EXPECT_TRUE(f.a->IsSetUp());
      } else {
        EXPECT_NE(err.find(c.missing), std::string::npos) << err;
        EXPECT_FALSE(f.a->IsSetUp());
      }
    };
    auto yaw = [&](auto& a) { a.Yaw_Max = c.yaw_max; };
    if (c.prefix == "Quet") {
      FlyerRig<Quet> f(c.prefix, c.shape, false, yaw);
      check(f);
    } else if (c.prefix == "Ptera") {
      FlyerRig<Ptera> f(c.prefix, c.shape, false, yaw);
      check(f);
    } else {
      FlyerRig<Dimo> f(c.prefix, c.shape, false, yaw);
      check(f);
    }
  }
}

TEST(FlyerBends, WingsHandsNeckAndTailFollowPitchRollAndTheHeadTurn) {
  auto turn = [](engine::Node* n) { return n->transform().local_rotation(); };
  auto euler = [](float x, float y, float z) { return engine::Quat::euler(x, y, z); };
  auto near = [](engine::Quat a, engine::Quat b) { return engine::angle(a, b) < 0.05f; };
  FlyerRig<Ptera> f("Ptera", shape_of("Ptera"));
  f.a->set_enabled(true);
  f.a->IsActive = true;
  f.a->pitch = 50.0f;
  f.a->roll = -20.0f;
  f.a->headX = 10.0f;
  f.a->headY = 5.0f;
  f.a->spineX = 7.0f;
  engine::Node* root = f.a->Root.get();
  const engine::Quat root0 = turn(root);
  const engine::Quat wing0 = turn(f.a->Right_Wing0.get()), lwing0 = turn(f.a->Left_Wing0.get());
  f.a->on_after_animation();
  EXPECT_TRUE(near(turn(root), root0 * euler(-20.0f, 50.0f, 0.0f)));
  // Upper wings: (roll / 2, C(roll, -35, 0) or -C(roll, 0, 35), -+C(pitch, 0, 35)).
  EXPECT_TRUE(near(turn(f.a->Right_Wing0.get()), wing0 * euler(-10.0f, -20.0f, -35.0f)));
  EXPECT_TRUE(near(turn(f.a->Left_Wing0.get()), lwing0 * euler(-10.0f, 0.0f, 35.0f)));
  // Outer wing: +(C(pitch, 0, 90) + |roll| / 2) about z; hand -(C(pitch, 0, 90) + |roll|).
  EXPECT_TRUE(near(turn(f.a->Right_Wing1.get()), euler(0.0f, 0.0f, 60.0f)));
  EXPECT_TRUE(near(turn(f.a->Left_Wing1.get()), euler(0.0f, 0.0f, -60.0f)));
  EXPECT_TRUE(near(turn(f.a->Right_Hand.get()), euler(0.0f, 0.0f, -70.0f)));
  EXPECT_TRUE(near(turn(f.a->Left_Hand.get()), euler(0.0f, 0.0f, 70.0f)));
  // Neck: (-headX x headY / Yaw_Max, -headY, -headX).
  EXPECT_TRUE(near(turn(f.a->Neck3.get()), euler(-2.0f, -5.0f, -10.0f)));

  FlyerRig<Dimo> d("Dimo", shape_of("Dimo"));
  d.a->set_enabled(true);
  d.a->IsActive = true;
  d.a->spineX = 7.0f;
  d.a->on_after_animation();
  for (engine::Node* t : {d.a->Tail0.get(), d.a->Tail5.get()}) EXPECT_TRUE(near(turn(t), euler(0.0f, 0.0f, -7.0f)));
}
