// The five species from their content templates: each AI and player animal loads, stands, walks,
// runs, attacks, eats, sleeps, dies and gets up; the swimming Spinosaurus also swims, dives and
// surfaces in deep water.

#include <gtest/gtest.h>

#include "game/creatures/large_bipeds/allo.hpp"
#include "game/creatures/large_bipeds/cera.hpp"
#include "game/creatures/large_bipeds/gigano.hpp"
#include "game/creatures/large_bipeds/indom.hpp"
#include "game/creatures/core/manager.hpp"
#include "game/creatures/large_bipeds/spino.hpp"
#include "tests/game/creatures/large_bipeds/swimmer_fixture.hpp"

namespace {

// The names carry no species prefix; it is passed beside them, so one set serves the Spino and the
// Rex controllers.
const zevo_test::LifeStates kLife = {"Idle1A", "Walk", "Run", "WalkAtk1", "EatA", "Sleep", "Die2", "Die2-"};

// Runs the AI template and then the player's, each in a world of its own, so nothing the first
// animal did reaches the second. The last argument of Spawn tells the two apart: false for the AI
// animal, true for the player's.
template <class Ai, class Player>
void lives(const char* ai, const char* player, const char* prefix, const std::vector<std::string>& states) {
  {
    SCOPED_TRACE(ai);
    zevo_test::ContentWorld w;
    zevo_test::check_ai_life(w, w.Spawn<Ai>(std::string("Dinos/") + ai, {30.0f, 0.0f, 30.0f}, false), prefix, states,
                             kLife);
  }
  {
    SCOPED_TRACE(player);
    zevo_test::ContentWorld w;
    zevo_test::check_player_life(w, w.Spawn<Player>(std::string("Dinos/") + player, {0.0f, 0.0f, 0.0f}, true),
                                 prefix, states, kLife);
  }
}

}  // namespace

TEST(SwimmersContent, SpinosaurusLivesItsCycle) { lives<Spino, SpinoMove>("Spino", "SpinoMove", "Spino", zevo_test::swimmer_states()); }
TEST(SwimmersContent, AllosaurusLivesItsCycle) { lives<Allo, AlloMove>("Allo", "AlloMove", "Spino", zevo_test::swimmer_states()); }
TEST(SwimmersContent, ZiduvazarLivesItsCycle) { lives<Indom, IndomMove>("Indom", "IndomMove", "Spino", zevo_test::swimmer_states()); }
// This species and the next are checked on the two-set list, without the ten swim names, and under
// the Rex prefix.
TEST(SwimmersContent, CeratosaurusLivesItsCycle) { lives<Cera, CeratMove>("Cera", "CeratMove", "Rex", zevo_test::two_set_states()); }
TEST(SwimmersContent, GiganotosaurusLivesItsCycle) { lives<Gigano, GiganoMove>("Gigano", "GiganoMove", "Rex", zevo_test::two_set_states()); }

TEST(SwimmersContent, TemplatesCarryTheWithersAndTheFiftyOneStates) {
  zevo_test::ContentWorld w;
  Spino* s = w.Spawn<Spino>("Dinos/Spino", {0.0f, 0.0f, 0.0f}, false);
  ASSERT_NE(s, nullptr);
  w.Seconds(0.1);
  ASSERT_TRUE(s->IsSetUp()) << s->SetUp();
  const engine::AnimationGraph* g = s->anm->controller();
  ASSERT_NE(g, nullptr);
  // The count catches a state too many, the loop below one that is missing or renamed.
  EXPECT_EQ(g->states().size(), 51u);
  for (const std::string& st : zevo_test::swimmer_states()) EXPECT_GE(g->find_state("Spino|" + st), 0) << st;
  EXPECT_TRUE(s->anm->parameter("OnGround").valid());
  EXPECT_TRUE(s->anm->parameter("Pitch").valid());
  GiganoMove* gm = w.Spawn<GiganoMove>("Dinos/GiganoMove", {10.0f, 0.0f, 0.0f}, true);
  Gigano* ga = w.Spawn<Gigano>("Dinos/Gigano", {-10.0f, 0.0f, 0.0f}, false);
  ASSERT_TRUE(gm && ga);
  w.Seconds(0.1);
  // Both are set to scale 1 before the reading, so a difference in withersSize cannot come from a
  // difference in scale.
  gm->SetScale(1.0f);
  ga->SetScale(1.0f);
  EXPECT_GT(gm->withersSize, 0.5f);
  EXPECT_GT(ga->withersSize, 0.5f);
  EXPECT_NE(gm->withersSize, ga->withersSize) << "the two classes measure on different bones";
}

TEST(SwimmersContent, SpinosaurusSwimsDivesAndSurfacesInDeepWater) {
  zevo_test::ContentWorld w;
  Manager* m = w.camNode->get_component<Manager>();
  m->HaveWater = true;
  m->WaterAlt = 30.0f;  // 30 deep over the flat ground
  // It starts at y 15, halfway between the ground at 0 and the surface at 30, so it has room to
  // move both ways.
  SpinoMove* p = w.Spawn<SpinoMove>("Dinos/SpinoMove", {0.0f, 15.0f, 0.0f}, true);
  ASSERT_NE(p, nullptr);
  w.Seconds(1.0);
  ASSERT_TRUE(p->IsSetUp()) << p->SetUp();
  EXPECT_TRUE(p->IsInWater);
  EXPECT_FALSE(p->anm->get_bool(p->anm->parameter("OnGround")));
  const std::string st(p->anm->current_state().full_name().str());
  // Searching backwards from position 0 makes this a prefix test: any state whose name begins with
  // Spino|Swim passes, SwimGlide for one.
  EXPECT_EQ(st.rfind("Spino|Swim", 0), 0u) << st;
  // Hanging in the water once the fall into it has died away: no sinking without a push.
  w.Seconds(3.0);
  const float y0 = p->transform().position().y;
  w.Seconds(1.0);
  EXPECT_NEAR(p->transform().position().y, y0, 0.2f);
  engine::ControllerLayer& c = w.input.controller();
  // Returns the change in height over 3 s of full stick and 0.5 s of coasting; negative means
  // down. Action 0 stands for the stick alone. Stick and action are let go before the coast, so
  // the next call does not inherit them.
  auto swim = [&](int action) {
    const float before = p->transform().position().y;
    if (action) c.press_action(action);
    c.set_stick({0.0f, 1.0f});
    w.Seconds(3.0);
    if (action) c.release_action(action);
    c.set_stick({0.0f, 0.0f});
    w.Seconds(0.5);
    return p->transform().position().y - before;
  };
  EXPECT_LT(swim(8), -1.0f) << "dives";
  EXPECT_GT(swim(9), 1.0f) << "surfaces";
}
