// The flyers' content templates in a scene: each class, AI and player, walks, runs, attacks, eats,
// sleeps, dies and gets up; the AI takes off, flies, hovers, and dead aloft it falls; left to its AI on
// its own controller it lives on without turning NaN or sinking into the ground.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/terrain/terrain.hpp"
#include "tests/game/creatures/flyers_swimmers/flyer_fixture.hpp"

using engine::Vec3;
using zevo_test::ContentWorld;

namespace {

const zevo_test::LifeStates kLife{"IdleA", "Walk", "Run", "FlyAtk", "EatA", "Sleep", "Die1", "Die-"};

void check_sound(ContentWorld& w, const Creature& a) {
  const Vec3 p = a.transform().position();
  ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_GT(p.y, w.terrain->world_height(p) - 0.5f);
}

// Takes off, flies forward, hovers, and dead aloft falls back down.
template <class T>
void check_flight(ContentWorld& w, T* a, const std::string& prefix) {
  auto hold = [&](const char* st, double secs) { return zevo_test::hold_state(w, *a, prefix, st, secs); };
  hold("IdleA", 0.5);
  const float ground = a->transform().position().y;
  hold("Takeoff", 1.5);
  const float lifted = a->transform().position().y;
  EXPECT_GT(lifted, ground + 0.3f) << "takes off";
  const Vec3 p0 = a->transform().position();
  hold("Flight", 1.0);
  EXPECT_GT((a->transform().position() - p0).length(), 1.0f) << "flies";
  EXPECT_TRUE(a->IsOnLevitation);
  hold("Statio", 1.0);
  EXPECT_TRUE(a->IsOnLevitation) << "hovers";
  check_sound(w, *a);
  const float aloft = a->transform().position().y;
  a->Health = 0.0f;
  hold("Fall", 2.0);
  EXPECT_LT(a->transform().position().y, aloft - 0.5f) << "falls dead";
  check_sound(w, *a);
  a->Health = a->MaxHealth;
}

template <class Ai, class Move>
void live(const std::string& prefix) {
  SCOPED_TRACE(prefix);
  const auto& states = zevo_test::flyer_states();
  {
    ContentWorld w;
    Ai* a = w.Spawn<Ai>("Dinos/" + prefix, {30.0f, 0.0f, 30.0f}, false);
    zevo_test::check_ai_life(w, a, prefix, states, kLife);
    if (::testing::Test::HasFatalFailure()) return;
    check_sound(w, *a);
    check_flight(w, a, prefix);
  }
  {
    ContentWorld w;
    Move* p = w.Spawn<Move>("Dinos/" + prefix + "Move", {0.0f, 0.0f, 0.0f}, true);
    zevo_test::check_player_life(w, p, prefix, states, kLife);
    if (::testing::Test::HasFatalFailure()) return;
    check_sound(w, *p);
    // Killed, then revived: the animal gets up and is played again.
    p->Health = 0.0f;
    w.Seconds(1.0);
    p->RevivalPlayer();
    zevo_test::hold_state(w, *p, prefix, "Die-", 1.2);
    EXPECT_FALSE(p->IsDead) << "gets up after the revival";
    EXPECT_GT(p->Health, 0.0f);
    check_sound(w, *p);
  }
  // On its own controller, driven by its AI.
  ContentWorld w;
  Ai* a = w.Spawn<Ai>("Dinos/" + prefix, {10.0f, 0.0f, -10.0f}, false);
  ASSERT_NE(a, nullptr);
  float highest = 0.0f;
  for (int s = 0; s < 60; ++s) {
    w.Seconds(1.0);
    check_sound(w, *a);
    if (::testing::Test::HasFatalFailure()) return;
    highest = std::max(highest, a->transform().position().y - w.terrain->world_height(a->transform().position()));
  }
  EXPECT_TRUE(a->IsSetUp());
}

}  // namespace

TEST(FlyerContent, QuetzalcoatlusLivesItsWholeCycle) { live<Quet, QuetMove>("Quet"); }
TEST(FlyerContent, PteranodonLivesItsWholeCycle) { live<Ptera, PteraMove>("Ptera"); }
TEST(FlyerContent, DimorphodonLivesItsWholeCycle) { live<Dimo, DimoMove>("Dimo"); }

// The player's flyer runs, takes off with the climb key into the flight the stick holds ("Flight2",
// which a full stick keeps where "Flight" would drop into the hover), climbs, flies on, glides with
// the stick centred, stops into the hover, descends there with the dive key, lands and walks again;
// the flight push holds the stick off from the first air step to the landing.
template <class Move>
void fly_a_flight(const std::string& prefix) {
  SCOPED_TRACE(prefix);
  ContentWorld w;
  w.world.create_node("HUD")->add_component<UIMainScene>();
  Move* p = w.Spawn<Move>("Dinos/" + prefix + "Move", {0.0f, 0.0f, 0.0f}, true);
  ASSERT_NE(p, nullptr);
  engine::ControllerLayer& pad = w.input.controller();
  auto state = [&] { return p->OnAnm.valid() ? std::string(p->OnAnm.def->name) : std::string("-"); };
  auto height = [&] { return p->transform().position().y - w.terrain->world_height(p->transform().position()); };
  w.Seconds(0.5);
  ASSERT_TRUE(p->IsControlled());
  pad.set_stick({0.0f, 1.0f});
  w.Seconds(1.0);
  EXPECT_EQ(state(), prefix + "|Run");
  EXPECT_FALSE(p->IsSpecialMove);
  pad.press_action(8);  // the climb
  float highest = 0.0f;
  bool special_aloft = false, held_flight = false;
  for (int i = 0; i < 100; ++i) {
    w.Seconds(0.02);
    highest = std::max(highest, height());
    special_aloft = special_aloft || (p->IsSpecialMove && !p->IsOnGround);
    held_flight = held_flight || state() == prefix + "|Flight2";
  }
  pad.release_action(8);
  EXPECT_GT(highest, 3.0f) << "climbs; now " << state();
  EXPECT_TRUE(special_aloft);
  EXPECT_TRUE(held_flight) << "takes off into the flight the stick holds";
  // At full stick the flight goes on, level, and carries the body forward.
  const Vec3 level = p->transform().position();
  w.Seconds(1.0);
  EXPECT_EQ(state(), prefix + "|Flight2");
  EXPECT_GT((p->transform().position() - level).length(), 1.0f) << "flies on";
  // The wind of the flight sounds on the third source (the Dimorphodon has none).
  if (prefix != "Dimo") {
    ASSERT_GE(p->source.size(), 3u);
    EXPECT_TRUE(p->source[2]->is_playing()) << "the wind sounds";
    EXPECT_GT(p->source[2]->volume(), 0.0f);
  }
  // Glide: the stick centred counts as pushed forward.
  UIMainScene::Instance->SetGlideState(true);
  pad.set_stick({0.0f, 0.0f});
  w.Seconds(1.0);
  EXPECT_TRUE(UIMainScene::Instance->IsGliding());
  EXPECT_FALSE(p->IsOnGround) << state();
  // The glide ended and the stick let go, it hovers; the dive key brings it down level onto the
  // ground, where the stick drives it again.
  UIMainScene::Instance->SetGlideState(false);
  w.Seconds(0.5);
  EXPECT_EQ(state(), prefix + "|Statio");
  pad.press_action(9);
  float lowest = height();
  for (int i = 0; i < 600 && !p->IsOnGround; ++i) {
    w.Seconds(0.02);
    lowest = std::min(lowest, height());
  }
  pad.release_action(9);
  EXPECT_TRUE(p->IsOnGround) << "lands; " << state() << " at " << height();
  EXPECT_GT(lowest, -0.5f) << "never below the ground";
  w.Seconds(2.0);
  EXPECT_FALSE(p->IsSpecialMove) << state();
  pad.set_stick({0.0f, 0.3f});
  w.Seconds(1.0);
  EXPECT_EQ(state(), prefix + "|Walk");
  EXPECT_LT(height(), 0.5f);
  check_sound(w, *p);
}

TEST(FlyerContent, APlayerFlyerOfEachMemberFliesAFlight) {
  fly_a_flight<QuetMove>("Quet");
  fly_a_flight<PteraMove>("Ptera");
  fly_a_flight<DimoMove>("Dimo");
}

// The family controller's ways into "Flight2": only an animal whose class raises "Player" (the player
// classes, whose chain pushes in it) takes off from a run into it or keeps flying in it at a full
// stick ("Move" 1 aloft); the AI's run ends in "Flight" and its flight drops into the hover at "Move"
// 1, as the AI chain, which has no row for "Flight2", needs.
TEST(FlyerContent, OnlyThePlayersFlightEntersFlight2) {
  struct Case {
    const char* from;
    bool player;
    int move;
    const char* to;
  };
  const std::vector<Case> cases = {
      {"RunToFlight", true, 2, "Flight2"}, {"RunToFlight", false, 2, "Flight"},
      {"Flight", true, 1, "Flight2"},      {"Flight", false, 1, "Statio"},
      {"Flight", true, 2, "Flight"},       {"Flight2", true, 1, "Flight2"},
      {"Flight2", true, 2, "Flight2"},     {"Flight2", true, 0, "Statio"},
  };
  for (const char* prefix : {"Quet", "Ptera", "Dimo"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(prefix) + " " + c.from + (c.player ? " player" : " AI") + " Move " +
                   std::to_string(c.move));
      engine::World world;
      engine::register_animation_types();
      auto* a = world.create_node("Flyer")->add_component<engine::Animator>();
      a->set_controller(engine::assets().load<engine::AnimationGraph>(std::string("Controllers/") + prefix));
      ASSERT_NE(a->controller(), nullptr);
      a->set_bool("OnGround", false);
      a->set_bool("Player", c.player);
      a->set_int("Move", c.move);
      a->play(std::string(prefix) + "|" + c.from);
      for (int i = 0; i < 100; ++i) world.step_frame(0.02);  // past the take-off's end and any blend
      EXPECT_EQ(std::string(a->current_state().def->name), std::string(prefix) + "|" + c.to);
    }
  }
}

// The lowest point of a limb's end bone and the bones below it, against the ground under each.
static float limb_clearance(const engine::Transform& end, const engine::Terrain& ground) {
  float lowest = end.position().y - ground.world_height(end.position());
  for (int i = 0; i < end.child_count(); ++i) lowest = std::min(lowest, limb_clearance(*end.child(i), ground));
  return lowest;
}

// Standing across a slope the flyer's limbs are placed: both feet come down onto the ground and the
// legs bend for it; in the hover, close over the same ground, every limb angle relaxes to the
// animated pose.
template <class Ai>
void limbs_on_ground_and_aloft(const std::string& prefix) {
  SCOPED_TRACE(prefix);
  ContentWorld w(200.0f, zevo_test::Ground::Varied);
  w.world.find_first<Manager>()->UseIK = true;
  Ai* a = w.Spawn<Ai>("Dinos/" + prefix, w.SlopeAt() + Vec3{0.0f, 0.5f, 0.0f}, false);
  ASSERT_NE(a, nullptr);
  a->UseAI = false;  // stands where it was put, across the slope
  a->anm->set_controller(zevo_test::plain_controller(prefix, zevo_test::flyer_states()));
  w.Seconds(3.0);
  ASSERT_TRUE(a->IsSetUp()) << a->SetUp();
  ASSERT_TRUE(a->IsOnGround);
  for (const char* foot : {"Right_Foot", "Left_Foot"}) {
    SCOPED_TRACE(foot);
    engine::FieldSlot slot = a->type().locate(a, foot);
    const engine::Transform& t = static_cast<engine::Handle<engine::Node>*>(slot.address)->get()->transform();
    EXPECT_NEAR(limb_clearance(t, *w.terrain), 0.0f, 0.15f);
  }
  EXPECT_LT(a->BR1, -5.0f) << "the right leg bends for the ground";
  EXPECT_LT(a->BL1, -5.0f) << "the left leg bends for the ground";
  EXPECT_LT(a->FR1, -5.0f) << "a wing follows the ground";
  auto relaxed = [&] {
    float most = 0.0f;
    for (float v : {a->FR1, a->FR2, a->FR3, a->FR_Add, a->FL1, a->FL2, a->FL3, a->FL_Add, a->BR1, a->BR2, a->BR3,
                    a->BR_Add, a->BL1, a->BL2, a->BL3, a->BL_Add})
      most = std::max(most, std::fabs(v));
    return most;
  };
  EXPECT_GT(relaxed(), 5.0f);
  zevo_test::hold_state(w, *a, prefix, "Statio", 1.0);
  EXPECT_TRUE(a->IsOnLevitation);
  EXPECT_LT(relaxed(), 0.1f) << "hovering, the limbs relax";
}

TEST(FlyerContent, OnTheGroundTheLimbsArePlacedAndHoveringTheyRelax) {
  limbs_on_ground_and_aloft<Quet>("Quet");
  limbs_on_ground_and_aloft<Ptera>("Ptera");
  limbs_on_ground_and_aloft<Dimo>("Dimo");
}

// Standing in its own folded pose, on flat ground and across the slope, a flyer rests on all four
// limbs: the wing claws reach the ground as the feet do. (The plain controller above keeps the
// bones' spread rest pose, in which no folded claw is tested.)
template <class Ai>
void stands_on_four_limbs(const std::string& prefix) {
  for (const bool slope : {false, true}) {
    SCOPED_TRACE(prefix + (slope ? " across the slope" : " on flat ground"));
    ContentWorld w(200.0f, zevo_test::Ground::Varied);
    w.world.find_first<Manager>()->UseIK = true;
    Ai* a = w.Spawn<Ai>("Dinos/" + prefix, (slope ? w.SlopeAt() : Vec3{0.0f, 0.0f, 5.0f}) + Vec3{0.0f, 0.5f, 0.0f},
                        false);
    ASSERT_NE(a, nullptr);
    a->UseAI = false;
    zevo_test::hold_state(w, *a, prefix, "IdleA", 3.0);
    ASSERT_TRUE(a->IsOnGround);
    ASSERT_EQ(std::string(a->OnAnm.def->name), prefix + "|IdleA");
    for (const char* end : {"Right_Foot", "Left_Foot", "Right_Hand", "Left_Hand"}) {
      SCOPED_TRACE(end);
      engine::FieldSlot slot = a->type().locate(a, end);
      const engine::Transform& t = static_cast<engine::Handle<engine::Node>*>(slot.address)->get()->transform();
      EXPECT_NEAR(limb_clearance(t, *w.terrain), 0.0f, 0.15f);
    }
  }
}

TEST(FlyerContent, StandingFoldedTheWingClawsReachTheGround) {
  stands_on_four_limbs<Quet>("Quet");
  stands_on_four_limbs<Ptera>("Ptera");
  stands_on_four_limbs<Dimo>("Dimo");
}
