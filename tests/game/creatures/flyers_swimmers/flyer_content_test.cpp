// The flyers' content templates in a scene: each class, AI and player, walks, runs, attacks, eats,
// sleeps, dies and gets up; the AI takes off, flies, hovers, and dead aloft it falls; left to its AI on
// its own controller it lives on without turning NaN or sinking into the ground.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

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

// The player's Pteranodon runs, takes off with the climb key, climbs, glides with the stick centred,
// descends with the dive key, lands and walks again; the flight push holds the stick off from the
// first air step to the landing.
TEST(FlyerContent, APlayerPteranodonFliesAFlight) {
  ContentWorld w;
  w.world.create_node("HUD")->add_component<UIMainScene>();
  PteraMove* p = w.Spawn<PteraMove>("Dinos/PteraMove", {0.0f, 0.0f, 0.0f}, true);
  ASSERT_NE(p, nullptr);
  engine::ControllerLayer& pad = w.input.controller();
  auto state = [&] { return p->OnAnm.valid() ? std::string(p->OnAnm.def->name) : std::string("-"); };
  auto height = [&] { return p->transform().position().y - w.terrain->world_height(p->transform().position()); };
  w.Seconds(0.5);
  ASSERT_TRUE(p->IsControlled());
  pad.set_stick({0.0f, 1.0f});
  w.Seconds(1.0);
  EXPECT_EQ(state(), "Ptera|Run");
  EXPECT_FALSE(p->IsSpecialMove);
  pad.press_action(8);  // the climb
  float highest = 0.0f;
  bool special_aloft = false;
  for (int i = 0; i < 100; ++i) {
    w.Seconds(0.02);
    highest = std::max(highest, height());
    special_aloft = special_aloft || (p->IsSpecialMove && !p->IsOnGround);
  }
  pad.release_action(8);
  EXPECT_GT(highest, 3.0f) << "climbs; now " << state();
  EXPECT_TRUE(special_aloft);
  // Glide: the stick centred counts as pushed forward.
  UIMainScene::Instance->SetGlideState(true);
  pad.set_stick({0.0f, 0.0f});
  w.Seconds(1.0);
  EXPECT_TRUE(UIMainScene::Instance->IsGliding());
  EXPECT_FALSE(p->IsOnGround) << state();
  // The dive brings it down to the ground, where the stick drives it again.
  pad.press_action(9);
  for (int i = 0; i < 600 && !p->IsOnGround; ++i) w.Seconds(0.02);
  pad.release_action(9);
  EXPECT_TRUE(p->IsOnGround) << "lands; " << state() << " at " << height();
  w.Seconds(2.0);
  EXPECT_FALSE(p->IsSpecialMove) << state();
  UIMainScene::Instance->SetGlideState(false);
  pad.set_stick({0.0f, 0.3f});
  w.Seconds(1.0);
  EXPECT_EQ(state(), "Ptera|Walk");
  EXPECT_LT(height(), 0.5f);
  check_sound(w, *p);
}
