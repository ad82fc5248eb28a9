// Every small biped from its content template, AI and player, on the varied ground: it stands, walks,
// runs, jumps, attacks (the sitting bipeds never do), eats, sleeps or sits, dies and gets up; it never
// turns NaN nor sinks half a unit into the terrain.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/creatures/small_bipeds/comp.hpp"
#include "game/creatures/small_bipeds/dilo.hpp"
#include "game/creatures/small_bipeds/dryo.hpp"
#include "game/creatures/small_bipeds/galli.hpp"
#include "game/creatures/small_bipeds/ovi.hpp"
#include "game/creatures/small_bipeds/rap.hpp"
#include "game/creatures/small_bipeds/troo.hpp"
#include "tests/game/creatures/large_bipeds/species_fixture.hpp"

using zevo_test::ContentWorld;
using zevo_test::Ground;
using zevo_test::LifeStates;

namespace {

const std::vector<std::string>& jumper_states() {
  static const std::vector<std::string> s = {
      "IdleA",      "IdleB",    "IdleC",     "IdleD",         "IdleE",        "Walk",     "WalkGrowl", "Walk-",
      "WalkGrowl-", "Strafe+",  "Strafe-",   "Run",           "RunGrowl",     "RunAtk1",  "RunAtk2",   "IdleAtk1",
      "IdleAtk2",   "IdleAtk3", "GroundAtk", "IdleJumpStart", "RunJumpStart", "JumpIdle", "JumpAtk",   "IdleJumpEnd",
      "RunJumpEnd", "EatA",     "EatB",      "EatC",          "ToSleep",      "Sleep",    "Die",       "Die-"};
  return s;
}
const std::vector<std::string>& sitter_states() {
  static const std::vector<std::string> s = {"IdleA",      "IdleB",         "IdleC",        "IdleD",    "Walk",
                                             "WalkGrowl",  "Walk-",         "Strafe+",      "Strafe-",  "Run",
                                             "RunGrowl",   "IdleJumpStart", "RunJumpStart", "JumpIdle", "IdleJumpEnd",
                                             "RunJumpEnd", "EatA",          "EatB",         "EatC",     "ToSit",
                                             "SitIdle",    "SitGrowl",      "Sleep",        "Die",      "Die-"};
  return s;
}
constexpr LifeStates kJumper{"IdleA", "Walk", "Run", "IdleAtk1", "EatA", "Sleep", "Die", "Die-"};
constexpr LifeStates kSitter{"IdleA", "Walk", "Run", nullptr, "EatA", "Sleep", "Die", "Die-"};

// A jump from a standstill: the body rises and comes down again on the ground; the end of the jump
// stops its vertical motion and clears the jump.
void check_jump(ContentWorld& w, Creature& a, const std::string& prefix) {
  a.body->set_velocity({});
  const float ground = w.On(a.transform().position()).y;
  float top = -1e9f;
  a.anm->play(prefix + "|IdleJumpStart");
  for (int i = 0; i < 25; ++i) {  // the held state is a second long: the pushes start at 0.4
    w.world.step_frame(0.02);
    top = std::max(top, a.transform().position().y - ground);
  }
  EXPECT_TRUE(a.OnJump) << "jumping";
  EXPECT_GT(top, 0.05f) << "leaves the ground";
  a.anm->play(prefix + "|JumpIdle");
  for (int i = 0; i < 100 && !a.IsOnGround; ++i) w.world.step_frame(0.02);
  EXPECT_TRUE(a.IsOnGround) << "comes down";
  a.anm->play(prefix + "|IdleJumpEnd");
  w.world.step_frame(0.02);
  EXPECT_FALSE(a.OnJump);
}

// Sane throughout a run: finite and never half a unit below the terrain.
struct Watch {
  ContentWorld& w;
  Creature& a;
  void check() const {
    const engine::Vec3 p = a.transform().position();
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << a.node().name();
    EXPECT_GT(p.y, w.On(p).y - 0.5f) << a.node().name() << " sank into the terrain";
  }
};

template <class Ai, class Player>
void check_species(const std::string& name, const std::string& prefix, const std::vector<std::string>& states,
                   const LifeStates& life) {
  {
    SCOPED_TRACE(name + " AI");
    ContentWorld w(200.0f, Ground::Varied);
    Ai* a = w.Spawn<Ai>("Dinos/" + name, w.On({5.0f, 0.5f, 5.0f}) + engine::Vec3{0, 0.5f, 0}, false);
    zevo_test::check_ai_life(w, a, prefix, states, life);
    if (::testing::Test::HasFatalFailure()) return;
    a->IsDead = false;
    a->anm->play(prefix + "|IdleA");
    w.Seconds(0.5);
    check_jump(w, *a, prefix);
    Watch{w, *a}.check();
  }
  {
    SCOPED_TRACE(name + "Move");
    ContentWorld w(200.0f, Ground::Varied);
    Player* p = w.Spawn<Player>("Dinos/" + name + "Move", w.On({0.0f, 0.0f, 0.0f}) + engine::Vec3{0, 0.5f, 0}, true);
    zevo_test::check_player_life(w, p, prefix, states, life);
    if (::testing::Test::HasFatalFailure()) return;
    Watch{w, *p}.check();
  }
  {
    // On its own controller: the player's animal dies, then gets up when revived.
    SCOPED_TRACE(name + "Move revived");
    ContentWorld w(200.0f, Ground::Varied);
    Player* p = w.Spawn<Player>("Dinos/" + name + "Move", w.On({0.0f, 0.0f, 0.0f}) + engine::Vec3{0, 0.5f, 0}, true);
    ASSERT_NE(p, nullptr);
    w.Seconds(0.5);
    p->Health = 0.0f;
    w.Seconds(3.0);
    EXPECT_TRUE(p->IsDead) << "died";
    EXPECT_EQ(p->OnAnm.full_name(), engine::Name(prefix + "|Die"));
    p->RevivalPlayer();
    w.Seconds(3.0);
    EXPECT_FALSE(p->IsDead);
    EXPECT_GT(p->Health, 0.0f);
    EXPECT_NE(p->OnAnm.full_name(), engine::Name(prefix + "|Die")) << "got up";
    Watch{w, *p}.check();
  }
}

}  // namespace

TEST(SmallBipedLife, JumpingBipedsFromTheirTemplates) {
  check_species<Troo, TrooMove>("Troo", "Troo", jumper_states(), kJumper);
  check_species<Comp, CompMove>("Comp", "Comp", jumper_states(), kJumper);
  check_species<Dilo, DiloMove>("Dilo", "Dilo", jumper_states(), kJumper);
  check_species<Ovi, OviMove>("Ovi", "Ovi", jumper_states(), kJumper);
  check_species<Rap, RapMove>("Rap", "Rap", jumper_states(), kJumper);
}

TEST(SmallBipedLife, SittingBipedsFromTheirTemplates) {
  check_species<Galli, GalliMove>("Galli", "Galli", sitter_states(), kSitter);
  check_species<Dryo, DryoMove>("Dryo", "Galli", sitter_states(), kSitter);
}

// A crowd can press a small animal through the height field; the frame lifts it back even where the
// species keeps no guard against falling through.
TEST(SmallBipedLife, AnAnimalPressedUnderTheTerrainComesBackOnIt) {
  ContentWorld w;
  Ovi* a = w.Spawn<Ovi>("Dinos/Ovi", {0.0f, 0.0f, 0.0f}, false);
  ASSERT_NE(a, nullptr);
  w.Seconds(1.0);
  a->body->set_position(a->transform().position() - engine::Vec3::up() * 1.5f);
  w.Seconds(1.0);
  const engine::Vec3 com = a->body->world_centre_of_mass();
  EXPECT_GT(com.y, w.terrain->world_height(com));
  EXPECT_GT(a->transform().position().y, w.terrain->world_height(a->transform().position()) - 0.5f);
}
