// The species rows of the walking bipeds run, not read: how far the head turns toward a heading the
// stick asks for, that the player's classes are moved by the stick alone and kept out of the terrain,
// and that the idle, eat, drink and sleep controls reach the states the species' controller has for them.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/animation/animator.hpp"
#include "engine/input/input.hpp"
#include "engine/input/key.hpp"
#include "engine/physics/body.hpp"
#include "game/creatures/large_bipeds/bary.hpp"
#include "game/creatures/large_bipeds/carn.hpp"
#include "game/creatures/large_bipeds/pachy.hpp"
#include "game/creatures/large_bipeds/rex.hpp"
#include "game/creatures/large_bipeds/spino_move_no_swim.hpp"
#include "game/creatures/large_bipeds/spino_no_swim.hpp"
#include "tests/game/creatures/large_bipeds/species_fixture.hpp"

namespace {

using zevo_test::one_set_states;
using zevo_test::two_set_states;

// ---- the head turn ----

// The head bone's own turn once the stick has been held fully right for `seconds`, the camera looking
// along the body and the body held facing ahead (as by a wall; the AI's own would turn toward the
// stick): the wanted heading stays a right angle off the body's.
template <class T>
engine::Quat head_turn_after(const std::string& prefix, const std::vector<std::string>& states, double seconds) {
  zevo_test::StickScene<T> s(prefix, states, [](T& a) {
    a.Yaw_Max = 60.0f;  // the head-butter's neck twist divides by it
    a.anm = engine::Handle<engine::Animator>(a.node().template add_component<engine::Animator>());
  });
  EXPECT_TRUE(s.animal->IsSetUp()) << s.animal->SetUp();
  s.animal->anm->set_controller(s.controller);
  s.camNode->transform().set_rotation(engine::Quat::identity());
  s.input.controller().set_stick({1.0f, 0.0f});
  for (int i = 0; i < static_cast<int>(seconds / 0.02); ++i) {
    s.body->set_rotation(engine::Quat::identity());
    s.world.step_frame(0.02);
  }
  return s.animal->Head->transform().local_rotation();
}

struct HeadCase {
  const char* name;
  engine::Quat (*after)(double seconds);
  float limit;  // the bend at a full turn of heading error
};

}  // namespace

TEST(WalkingBipedRows, HeadTurnsTowardTheWantedHeadingAndStopsAtTheClassLimit) {
  // The spine bends by heading error / 360 x the class's limit and the head follows it, so a right
  // angle off settles the head at a quarter of the limit: the AI classes turn theirs furthest.
  const HeadCase cases[] = {
      {"Carn", [](double t) { return head_turn_after<Carn>("Carn", two_set_states(), t); }, 65.0f},
      {"CarnMove", [](double t) { return head_turn_after<CarnMove>("Carn", two_set_states(), t); }, 30.0f},
      {"Rex", [](double t) { return head_turn_after<Rex>("Rex", two_set_states(), t); }, 65.0f},
      {"RexMove", [](double t) { return head_turn_after<RexMove>("Rex", two_set_states(), t); }, 35.0f},
      {"Bary", [](double t) { return head_turn_after<Bary>("Bary", two_set_states(), t); }, 65.0f},
      {"BaryMove", [](double t) { return head_turn_after<BaryMove>("Bary", two_set_states(), t); }, 35.0f},
      {"Pachy", [](double t) { return head_turn_after<Pachy>("Pachy", one_set_states(), t); }, 65.0f},
      {"PachyMove", [](double t) { return head_turn_after<PachyMove>("Pachy", one_set_states(), t); }, 35.0f},
      {"Spino_NoSwim", [](double t) { return head_turn_after<Spino_NoSwim>("Spino", two_set_states(), t); }, 65.0f},
      {"SpinoMove_NoSwim",
       [](double t) { return head_turn_after<SpinoMove_NoSwim>("Spino", two_set_states(), t); }, 65.0f},
  };
  for (const HeadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const engine::Quat expected = engine::Quat::angle_axis(-c.limit / 4.0f, engine::Vec3::forward());
    // Within each step an AI body still turns a little toward the stick before the look-at reads the
    // error, which leaves its head under half a degree short; a limit a few degrees off is far beyond.
    const engine::Quat settled = c.after(6.0);
    EXPECT_NEAR(engine::angle(settled, expected), 0.0f, 0.5f) << "settled at a quarter of the limit";
    EXPECT_NEAR(engine::angle(c.after(9.0), settled), 0.0f, 1e-3f) << "and stays there";
  }
}

// ---- the player's templates ----

namespace {

// What the controls of a state layout lead to from its standing state, by its controller.
struct Layout {
  const std::vector<std::string>* states;
  const char* stand;
  std::set<std::string> idles;  // the idle key: one of these, never eating or sleeping
  const char *eat, *drink, *sleep;
};

const Layout& two_set_layout() {
  static const Layout l{&two_set_states(), "Idle1A", {"Idle1B", "ToIdle1C", "ToIdle2A", "ToIdle2D"},
                        "ToEatA", "ToEatC", "ToSleep1"};
  return l;
}

const Layout& one_set_layout() {
  static const Layout l{&one_set_states(), "IdleA", {"IdleB", "IdleC", "IdleD"}, "EatA", "EatC", "ToSleep"};
  return l;
}

// The state the animal is in, or heading into, after one frame from its standing state with a control
// held; `before` readies the step (food in reach, water underfoot).
template <class T>
std::string state_after(zevo_test::ContentWorld& w, T& p, const std::string& prefix, const Layout& l,
                        const std::function<void(bool)>& hold, const std::function<void()>& before = {}) {
  p.anm->play(prefix + "|" + l.stand);
  if (before) before();
  hold(true);
  w.world.step_frame(0.02);
  hold(false);
  const engine::StateInfo& s = p.anm->in_transition() ? p.anm->next_state() : p.anm->current_state();
  const std::string name = s.full_name().str();
  w.world.step_frame(0.02);  // the control let go
  return name.substr(name.find('|') + 1);
}

// The idle key draws one of the species' idles each time; eating, drinking and sleeping start theirs.
template <class T>
void check_controls(zevo_test::ContentWorld& w, T* p, const std::string& prefix, const Layout& l) {
  engine::ControllerLayer& controls = w.input.controller();
  auto action = [&controls](int n) {
    return [&controls, n](bool down) { down ? controls.press_action(n) : controls.release_action(n); };
  };
  auto idle_key = [&w](bool down) {
    const int k = engine::key_index(engine::Key::E);
    w.input.push(down ? engine::InputEvent::key_down(k) : engine::InputEvent::key_up(k));
  };
  std::set<std::string> idles;
  for (int i = 0; i < 40; ++i) idles.insert(state_after(w, *p, prefix, l, idle_key));
  EXPECT_EQ(idles, l.idles);
  EXPECT_EQ(state_after(w, *p, prefix, l, action(5)), l.sleep) << "sleep";
  EXPECT_EQ(state_after(w, *p, prefix, l, action(3), [p] { p->posTGT = {1.0f, 0.0f, 1.0f}; }), l.eat)
      << "eat, with food in reach";
  EXPECT_EQ(state_after(w, *p, prefix, l, action(2), [p] { p->IsOnWater = true; }), l.drink) << "drink, on water";
}

// The stick alone moves the player's animal: its state chain pushes it nowhere (the AI's walks, see
// check_ai_life); and sunk below the terrain while falling, it is back on the surface in one frame.
template <class T>
void check_stick_alone_and_terrain(zevo_test::ContentWorld& w, T* p, const std::string& prefix, const Layout& l) {
  p->anm->set_controller(zevo_test::plain_controller(prefix, *l.states));
  ASSERT_EQ(p->SetUp(), "");
  p->anm->play(prefix + "|Walk");
  w.Seconds(0.3);
  const engine::Vec3 p0 = p->transform().position();
  w.Seconds(0.5);
  const engine::Vec3 d = p->transform().position() - p0;
  EXPECT_LT(std::hypot(d.x, d.z), 0.1f) << "stick centred: no push from the chain";

  p->IsOnGround = false;
  p->body->set_position({p0.x, -3.0f, p0.z});
  p->body->set_velocity({0.0f, -5.0f, 0.0f});
  w.world.step_frame(0.02);
  EXPECT_GT(p->transform().position().y, -0.5f) << "lifted out of the terrain";
}

enum class Check { Controls, StickAndTerrain };

// One check on the player's template of a class, settled on flat ground.
template <class T>
void check_player(Check c, const char* path, const std::string& prefix, const Layout& l) {
  zevo_test::ContentWorld w;
  T* p = w.Spawn<T>(path, {0.0f, 0.0f, 0.0f}, true);
  ASSERT_NE(p, nullptr);
  w.Seconds(0.5);
  ASSERT_TRUE(p->IsSetUp()) << p->SetUp();
  if (c == Check::Controls)
    check_controls(w, p, prefix, l);
  else
    check_stick_alone_and_terrain(w, p, prefix, l);
}

void for_each_player_class(Check c) {
  const struct {
    const char* name;
    void (*run)(Check);
  } cases[] = {
      {"CarnMove", [](Check k) { check_player<CarnMove>(k, "Dinos/CarnMove", "Carn", two_set_layout()); }},
      {"RexMove", [](Check k) { check_player<RexMove>(k, "Dinos/RexMove", "Rex", two_set_layout()); }},
      {"BaryMove", [](Check k) { check_player<BaryMove>(k, "Dinos/BaryMove", "Bary", two_set_layout()); }},
      {"PachyMove", [](Check k) { check_player<PachyMove>(k, "Dinos/PachyMove", "Pachy", one_set_layout()); }},
      {"SpinoMove_NoSwim",
       [](Check k) { check_player<SpinoMove_NoSwim>(k, "Dinos/SpinoMove_NoSwim", "Spino", two_set_layout()); }},
  };
  for (const auto& e : cases) {
    SCOPED_TRACE(e.name);
    e.run(c);
  }
}

}  // namespace

TEST(WalkingBipedRows, IdleEatDrinkAndSleepControlsReachTheSpeciesStates) {
  for_each_player_class(Check::Controls);
}

TEST(WalkingBipedRows, PlayerClassesAreMovedByTheStickAloneAndKeptOutOfTheTerrain) {
  for_each_player_class(Check::StickAndTerrain);
}
