#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "engine/core/log.hpp"
#include "game/creatures/large_bipeds/bary.hpp"
#include "game/creatures/large_bipeds/carn.hpp"
#include "game/creatures/large_bipeds/pachy.hpp"
#include "game/creatures/large_bipeds/rex.hpp"
#include "game/creatures/large_bipeds/spino_move_no_swim.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "tests/game/creatures/large_bipeds/species_fixture.hpp"

namespace {

enum class Species { Carn, Rex, Bary, Pachy, Spino };

const char* name_of(Species s) {
  switch (s) {
    case Species::Carn: return "CarnMove";
    case Species::Rex: return "RexMove";
    case Species::Bary: return "BaryMove";
    case Species::Pachy: return "PachyMove";
    case Species::Spino: return "SpinoMove_NoSwim";
  }
  return "";
}

using Along = zevo_test::StickAlong;

struct GateCase {
  Species species;
  int control;  // 0 body-relative, 1 camera-relative
  float x, y;
  const char* state;
  bool ground;
  Along along;
  float push;  // along the heading
};

// The neck twist of the head-butter divides by Yaw_Max, which its template must give.
template <class T>
void template_values(T& a) {
  if constexpr (std::is_same_v<T, PachyMove>) a.Yaw_Max = 60.0f;
  (void)a;
}

// One physics step's push from the stick; the heading the case expects it along.
template <class T>
void run_case(const std::string& prefix, const std::vector<std::string>& states, const GateCase& c) {
  zevo_test::StickScene<T> s(prefix, states, template_values<T>);
  zevo_test::check_stick_push(s, c.control, c.x, c.y, c.state, c.ground, c.along, c.push);
}

void run_case(const GateCase& c) {
  switch (c.species) {
    case Species::Carn: return run_case<CarnMove>("Carn", zevo_test::two_set_states(), c);
    case Species::Rex: return run_case<RexMove>("Rex", zevo_test::two_set_states(), c);
    case Species::Bary: return run_case<BaryMove>("Bary", zevo_test::two_set_states(), c);
    case Species::Pachy: return run_case<PachyMove>("Pachy", zevo_test::one_set_states(), c);
    case Species::Spino: return run_case<SpinoMove_NoSwim>("Spino", zevo_test::two_set_states(), c);
  }
}

}  // namespace

TEST(PlayerPushGates, StickPushesEveryPlayerClassByItsGates) {
  using S = Species;
  using A = Along;
  // Player speed s = 20; off the ground s x 0.2 for every class.
  const GateCase cases[] = {
      // CarnMove: forward slow 0.3 unless running at Y >= 0.5; backward 0.2 (running at Y <= -0.5: 0.3);
      // camera gate A (run, and max(X, Y) > 0.5 or X < -0.5) with slow 0.3.
      {S::Carn, 0, 0.0f, 1.0f, "Walk", true, A::Body, 6.0f},
      {S::Carn, 0, 0.0f, 0.3f, "Walk", true, A::Body, 6.0f},
      {S::Carn, 0, 0.0f, 1.0f, "Run", true, A::Body, 20.0f},
      {S::Carn, 0, 0.0f, 0.4f, "RunGrowl", true, A::Body, 6.0f},
      {S::Carn, 0, 0.0f, -0.25f, "Walk", true, A::Body, -1.0f},
      {S::Carn, 0, 0.0f, -1.0f, "Run", true, A::Body, -6.0f},
      {S::Carn, 0, 0.0f, -0.4f, "Run", true, A::Body, -1.6f},
      {S::Carn, 0, 0.0f, 1.0f, "Run", false, A::Body, 4.0f},
      {S::Carn, 1, 0.0f, 1.0f, "Run", true, A::Camera, 20.0f},
      {S::Carn, 1, 0.0f, -1.0f, "Run", true, A::Camera, 6.0f},  // gate A looks only at X below
      {S::Carn, 1, -1.0f, 0.0f, "Run", true, A::Camera, 20.0f},
      {S::Carn, 1, 1.0f, 0.0f, "Walk", true, A::Camera, 6.0f},  // not a run state
      {S::Carn, 0, 0.0f, 1.0f, "EatA", true, A::Stop, 0.0f},
      // RexMove: every slow factor 0.5; camera gate C passes in any locomotion state.
      {S::Rex, 0, 0.0f, 1.0f, "Walk", true, A::Body, 10.0f},
      {S::Rex, 0, 0.0f, 1.0f, "RunGrowl", true, A::Body, 20.0f},
      {S::Rex, 0, 0.0f, -0.4f, "Walk", true, A::Body, -4.0f},
      {S::Rex, 0, 0.0f, -1.0f, "Run", true, A::Body, -10.0f},
      {S::Rex, 0, 0.0f, 1.0f, "Run", false, A::Body, 4.0f},
      {S::Rex, 1, 1.0f, 0.0f, "Walk", true, A::Camera, 20.0f},
      {S::Rex, 1, -1.0f, 0.0f, "Step1+", true, A::Camera, 20.0f},
      {S::Rex, 1, 0.0f, 0.6f, "Strafe2-", true, A::Camera, 20.0f},
      {S::Rex, 1, 0.4f, 0.4f, "Run", true, A::Camera, 10.0f},
      {S::Rex, 1, 0.0f, -1.0f, "Run", true, A::Camera, 10.0f},
      {S::Rex, 1, 1.0f, 0.0f, "Idle2C", true, A::Stop, 0.0f},
      // BaryMove: forward slow 0.3, backward 0.3 (running: 0.5), gate A with slow 0.3.
      {S::Bary, 0, 0.0f, 1.0f, "Walk", true, A::Body, 6.0f},
      {S::Bary, 0, 0.0f, 1.0f, "Run", true, A::Body, 20.0f},
      {S::Bary, 0, 0.0f, -1.0f, "Walk", true, A::Body, -6.0f},
      {S::Bary, 0, 0.0f, -1.0f, "Run", true, A::Body, -10.0f},
      {S::Bary, 0, 0.0f, -0.4f, "Run", true, A::Body, -2.4f},
      {S::Bary, 0, 0.0f, -1.0f, "Run", false, A::Body, -2.0f},
      {S::Bary, 1, -1.0f, 0.0f, "Run", true, A::Camera, 20.0f},
      {S::Bary, 1, 0.0f, -1.0f, "RunGrowl", true, A::Camera, 6.0f},
      {S::Bary, 1, 1.0f, 0.0f, "Walk", true, A::Camera, 6.0f},
      {S::Bary, 0, 0.0f, 1.0f, "Sleep", true, A::Stop, 0.0f},
      // PachyMove: its one-set locomotion states, the running head-butt among its run states; factors
      // as the Baryonyx's.
      {S::Pachy, 0, 0.0f, 1.0f, "RunAtk", true, A::Body, 20.0f},
      {S::Pachy, 0, 0.0f, 1.0f, "Strafe+", true, A::Body, 6.0f},
      {S::Pachy, 0, 0.0f, 1.0f, "Walk-", true, A::Body, 6.0f},
      {S::Pachy, 0, 0.0f, -1.0f, "RunGrowl", true, A::Body, -10.0f},
      {S::Pachy, 0, 0.0f, -1.0f, "WalkGrowl-", true, A::Body, -6.0f},
      {S::Pachy, 1, 0.6f, 0.6f, "RunAtk", true, A::Camera, 20.0f},
      {S::Pachy, 1, 0.6f, 0.6f, "WalkGrowl", true, A::Camera, 6.0f},
      {S::Pachy, 1, -0.6f, -0.6f, "Run", true, A::Camera, 20.0f},
      {S::Pachy, 0, 0.0f, 1.0f, "IdleAtk", true, A::Stop, 0.0f},  // the standing head-butt holds it
      {S::Pachy, 0, 0.0f, 1.0f, "Step1+", true, A::Stop, 0.0f},   // not a state of its layout
      // SpinoMove_NoSwim, the older form: body-relative in either control setting, in every state but
      // the rest states; forward 0.5 below Y 0.5 and full from there; backward 0.5 in proportion.
      {S::Spino, 0, 0.0f, 1.0f, "Walk", true, A::Body, 20.0f},
      {S::Spino, 0, 0.0f, 0.5f, "Step1+", true, A::Body, 20.0f},  // the full push starts at exactly 0.5
      {S::Spino, 0, 0.0f, 0.4f, "Run", true, A::Body, 10.0f},
      {S::Spino, 0, 0.3f, 0.2f, "Walk", true, A::Body, 10.0f},
      {S::Spino, 0, 0.0f, -0.25f, "Walk", true, A::Body, -2.5f},
      {S::Spino, 0, 0.0f, -1.0f, "Run", true, A::Body, -10.0f},
      {S::Spino, 0, 0.0f, 1.0f, "Idle1A", true, A::Body, 20.0f},
      {S::Spino, 0, 0.0f, 1.0f, "Die1", true, A::Body, 20.0f},
      {S::Spino, 0, 0.0f, 1.0f, "Run", false, A::Body, 4.0f},
      {S::Spino, 0, 0.0f, -1.0f, "Run", false, A::Body, -2.0f},
      {S::Spino, 1, 0.6f, 0.6f, "Run", true, A::Body, 20.0f},
      {S::Spino, 1, -1.0f, -0.5f, "Walk", true, A::Body, -5.0f},
      {S::Spino, 0, 0.0f, 1.0f, "Idle2C", true, A::Stop, 0.0f},
  };
  for (const GateCase& c : cases) {
    SCOPED_TRACE(testing::Message() << name_of(c.species) << " control " << c.control << " stick " << c.x << ","
                                    << c.y << " " << c.state << " ground " << c.ground);
    run_case(c);
  }
}

TEST(PlayerPushGates, CreationFillsAnEmptySourceListOnlyWhereTheClassDoes) {
  // A class that does not fill it is rejected for want of its sources.
  struct Result {
    std::size_t sources;
    bool set_up;
  };
  auto create = [](auto* tag, const char* prefix, const std::vector<std::string>& states) {
    using T = std::remove_pointer_t<decltype(tag)>;
    engine::LogCapture log;
    zevo_test::SpeciesFixture<T> f(prefix, states, {}, [](T& a) {
      template_values(a);
      a.source.clear();
    });
    return Result{f.animal->source.size(), f.animal->IsSetUp()};
  };
  const auto& two = zevo_test::two_set_states();
  const struct {
    const char* name;
    Result got;
    bool fills;
  } cases[] = {
      {"CarnMove", create(static_cast<CarnMove*>(nullptr), "Carn", two), false},
      {"RexMove", create(static_cast<RexMove*>(nullptr), "Rex", two), false},
      {"BaryMove", create(static_cast<BaryMove*>(nullptr), "Bary", two), true},
      {"PachyMove", create(static_cast<PachyMove*>(nullptr), "Pachy", zevo_test::one_set_states()), true},
      {"SpinoMove_NoSwim", create(static_cast<SpinoMove_NoSwim*>(nullptr), "Spino", two), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got.sources, c.fills ? 2u : 0u);
    EXPECT_EQ(c.got.set_up, c.fills);
  }
}
