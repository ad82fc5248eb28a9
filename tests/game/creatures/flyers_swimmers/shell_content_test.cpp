// The shelled swimmers' content templates in deep water and on land: each AI class jets, attacks,
// eats, hides, dies and gets up, lies on land and pushes itself along; the player's Cameroceras swims
// on the stick and gets up after its revival; left to their AI on their own controllers they live on
// without turning NaN or sinking into the ground.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/input/input.hpp"
#include "engine/terrain/terrain.hpp"
#include "game/creatures/flyers_swimmers/came.hpp"
#include "tests/game/creatures/large_bipeds/species_fixture.hpp"

using engine::Vec3;
using zevo_test::ContentWorld;
using zevo_test::Ground;

namespace {

// Built on the first call and shared by the tests that swap in a plain controller. A state that
// held_life or lies_on_land wants to hold has to be listed here, since the plain controller is
// made from these names.
const std::vector<std::string>& shell_states() {
  static const std::vector<std::string> names = {"Swim", "Swim-", "SwimFast", "Atk",  "Eat",       "IdleC",
                                                 "ToHide", "ToHide-", "OnGround", "Die", "DieGround", "Die-"};
  return names;
}

// The ASSERT leaves this helper alone and not its caller, so a loop that calls it has to ask for
// fatal failures itself. The origin may lie up to half a unit below the terrain height.
void check_sound(ContentWorld& w, const Creature& a) {
  const Vec3 p = a.transform().position();
  ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_GT(p.y, w.terrain->world_height(p) - 0.5f);
}

// Mid-water over the deep bottom.
Vec3 deep(const ContentWorld& w) { return w.DeepAt() + Vec3{0.0f, 5.0f, 0.0f}; }

// Forces one state after another through a plain controller, so the result does not depend on what
// the AI would choose. The argument eat_holds is the expected value of OnReset and IsConstrained
// taken together while eating.
template <class T>
void held_life(const std::string& prefix, bool eat_holds) {
  ContentWorld w(200.0f, Ground::Varied);
  T* a = w.Spawn<T>("Dinos/" + prefix, deep(w), false);
  ASSERT_NE(a, nullptr);
  w.Seconds(0.3);
  ASSERT_TRUE(a->IsSetUp()) << a->SetUp();
  EXPECT_TRUE(a->CanSwim);
  EXPECT_TRUE(a->CanInvertBody);
  a->anm->set_controller(zevo_test::plain_controller(prefix, shell_states()));
  // The set-up runs again on the swapped controller; an empty string means it reports no error.
  ASSERT_EQ(a->SetUp(), "");
  auto hold = [&](const char* st, double secs) { return zevo_test::hold_state(w, *a, prefix, st, secs); };
  hold("Swim", 0.5);
  EXPECT_TRUE(a->IsInWater);
  EXPECT_TRUE(a->IsOnLevitation);
  // The jet: early in the idle state, along the swim direction.
  a->body->set_velocity({});
  // The velocity has just been cleared, so drift left from Swim cannot pass for a jet. The way
  // covered is projected on the swim direction read beforehand, and movement across it adds
  // nothing.
  const Vec3 p0 = a->transform().position();
  const Vec3 f = a->SwimDir();
  hold("IdleC", 0.3);
  EXPECT_GT(engine::dot(a->transform().position() - p0, f), 0.1f) << "jets";
  EXPECT_TRUE(hold("Atk", 0.3).first) << "attacks";
  hold("Eat", 0.3);
  EXPECT_EQ(a->OnReset && a->IsConstrained, eat_holds) << "eats";
  hold("ToHide", 0.3);
  EXPECT_FALSE(a->IsOnLevitation) << "hides";
  check_sound(w, *a);
  a->Health = 0.0f;
  hold("Die", 1.2);
  EXPECT_TRUE(a->IsDead) << "dies";
  // Health is refilled before the getting-up state is held. IsDead is a flag of its own and has to
  // be cleared by that state.
  a->Health = a->MaxHealth;
  hold("Die-", 1.2);
  EXPECT_FALSE(a->IsDead) << "gets up";
  check_sound(w, *a);
}

template <class T>
void lies_on_land(const std::string& prefix) {
  ContentWorld w;
  T* a = w.Spawn<T>("Dinos/" + prefix, {0.0f, 0.0f, 0.0f}, false);
  ASSERT_NE(a, nullptr);
  w.Seconds(0.3);
  a->anm->set_controller(zevo_test::plain_controller(prefix, shell_states()));
  ASSERT_EQ(a->SetUp(), "");
  // This first second lets the animal settle on the ground, so the second hold measures its own
  // push and not the landing.
  zevo_test::hold_state(w, *a, prefix, "OnGround", 1.0);
  EXPECT_TRUE(a->IsOnGround);
  EXPECT_FALSE(a->IsInWater);
  const Vec3 p0 = a->transform().position();
  const Vec3 ahead = a->transform().forward();
  zevo_test::hold_state(w, *a, prefix, "OnGround", 1.0);
  EXPECT_GT(engine::dot(a->transform().position() - p0, ahead), 0.05f) << "pushes itself along";
  check_sound(w, *a);
}

template <class T>
void lives_on_its_ai(const std::string& prefix) {
  // The template keeps its own controller here, unlike in the two helpers above, so the AI and the
  // transitions are tested together for 60 simulated seconds.
  ContentWorld w(200.0f, Ground::Varied);
  T* a = w.Spawn<T>("Dinos/" + prefix, deep(w), false);
  ASSERT_NE(a, nullptr);
  const Vec3 start = a->transform().position();
  for (int s = 0; s < 60; ++s) {
    w.Seconds(1.0);
    check_sound(w, *a);
    // Without this return a position that is no longer finite would be reported again in each
    // second left.
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_TRUE(a->IsSetUp());
  EXPECT_GT(engine::distance(a->transform().position(), start), 1.0f) << "swims about";
}

}  // namespace

TEST(ShellContent, CamerocerasLivesItsWholeCycle) {
  held_life<Came>("Came", true);
  lies_on_land<Came>("Came");
  lives_on_its_ai<Came>("Came");
}

// Runs the same helpers as the Cameroceras; just the eating expectation differs, as the ammonite
// is not held by both flags. Each helper builds its own world, so nothing carries over between
// them.
TEST(ShellContent, AmmoniteLivesItsWholeCycle) {
  held_life<Ammo>("Ammo", false);
  lies_on_land<Ammo>("Ammo");
  lives_on_its_ai<Ammo>("Ammo");
}

TEST(ShellContent, PlayersCamerocerasSwimsOnTheStickAndGetsUpAfterItsRevival) {
  ContentWorld w(200.0f, Ground::Varied);
  CameMove* p = w.Spawn<CameMove>("Dinos/CameMove", deep(w), true);
  ASSERT_NE(p, nullptr);
  w.Seconds(0.5);
  ASSERT_TRUE(p->IsSetUp()) << p->SetUp();
  ASSERT_TRUE(p->IsControlled());
  EXPECT_TRUE(p->IsInWater);
  const Vec3 start = p->transform().position();
  w.input.controller().set_stick({0.0f, 1.0f});
  w.Seconds(3.0);
  w.input.controller().set_stick({0.0f, 0.0f});
  EXPECT_GT(engine::distance(p->transform().position(), start), 2.0f) << "swims";
  check_sound(w, *p);
  // R turns it over: the input's posture, which the model follows over the next frames.
  w.input.push(engine::InputEvent::key_down(static_cast<int>(engine::Key::R)));
  w.Seconds(0.1);
  w.input.push(engine::InputEvent::key_up(static_cast<int>(engine::Key::R)));
  EXPECT_TRUE(p->OnInvert);
  w.Seconds(3.0);
  // The model closes a fraction of the remaining angle per frame: with a quarter it goes to 45,
  // then 78.75, and on toward 180. The limit of 170 therefore leaves room for the last small
  // remainder.
  EXPECT_GT(p->reverse, 170.0f);
  check_sound(w, *p);
  p->Health = 0.0f;
  w.Seconds(2.0);
  EXPECT_TRUE(p->IsDead);
  // Nothing in the test refills Health after this, so the revival itself has to raise it above
  // zero.
  p->RevivalPlayer();
  w.Seconds(2.5);
  EXPECT_FALSE(p->IsDead) << "gets up after the revival";
  EXPECT_GT(p->Health, 0.0f);
  check_sound(w, *p);
}
