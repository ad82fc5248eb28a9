/*
 * Builds the tables the swimming theropods share. The chain, the sounds and the AI rows start from
 * a walking theropod's table and are then extended or overwritten, so a change to the walker's
 * tables reaches the swimmers too. A species makes its chain and bend list first, passes their
 * addresses to SwimmerRows, and gives that result to SwimmerPlayerRows; the harness row is built
 * separately.
 */
#include "game/creatures/large_bipeds/theropod_swimmer.hpp"

#include "game/creatures/large_bipeds/theropod.hpp"

using species::Angle;
using species::ChainRow;
using species::ClipPick;
using species::Push;
using species::Window;
namespace sp = species;

const std::vector<ChainRow>& SwimmerSwimRows() {
  constexpr int cur = sp::kCurrentSlot;
  static const std::vector<ChainRow> rows = {
      {{{"Swim SwimGlide Swim-", Window::Any, 0, 0, sp::kNoFlag, {{{"Swim", cur}}}}}},
      {{{"SwimFastGrowl", Window::Any, 0, 0, sp::kNoFlag, {{{"Atk", 2}, {"Swim", cur}}}},
        {"SwimGrowl", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}, {"Swim", cur}}}},
        {"SwimFast", Window::Any, 0, 0, sp::kNoFlag, {{{"Swim", cur}}}}}},
      {{{"SwimAtk", Window::Any, 0, 0, sp::kNoFlag, {{{"Atk", 2}, {"Bite", 3}, {"Bite", 8}, {"Swim", cur}}}},
        {"SwimFastAtk", Window::Any, 0, 0, sp::kNoFlag, {{{"Atk", 2}, {"Bite", 10}, {"Swim", cur}}}}},
       Push::None, 0.0f, sp::kOnAttack},
      {{{"SwimEat", Window::Any, 0, 0, sp::kNoFlag, {{{"Food", 2}}}}}, Push::None, 0.0f,
       sp::kOnReset | sp::kIsConstrained},
      {{{"SwimDie-", Window::Any, 0, 0, sp::kNoFlag, {{{"Atk", 2}}}}}, Push::None, 0.0f, sp::kNoFlag,
       sp::kClearDeadAfter},
  };
  return rows;
}

std::vector<ChainRow> SwimmerChain(float walk, float run, float back, float strafe) {
  std::vector<ChainRow> rows = TheropodChainPushes(TheropodWalkerChain(), walk, run, back, strafe);
  // Appended after the pushes are set, so the walker rows keep their positions. Both calls return
  // the same static vector, which makes begin and end a valid pair.
  rows.insert(rows.end(), SwimmerSwimRows().begin(), SwimmerSwimRows().end());
  return rows;
}

const std::vector<species::SoundRow>& SwimmerSounds() {
  static const std::vector<species::SoundRow> rows = [] {
    // A copy of its own, so the added splash row does not reach the walking Spinosaurus.
    std::vector<species::SoundRow> r = SpinoNoSwimSounds();
    // Only a swim at the surface splashes; under water the slot passes in silence.
    r.push_back({"Swim", 1, 0.75f, 1.0f, ClipPick::OnWater, {{{"Waterflush", 0.1f, 0.1f}}}});
    return r;
  }();
  return rows;
}

// A positive pitch climbs: the nose, along the root's +z, turns up, and the swim pushes follow it.
species::BendTurn SwimmerRootPitch() {
  // The gain of -1 turns a pitch of 30 into -30 on the root's first axis.
  species::BendTurn t{"Root", 0, true, {}, {Angle::Pitch, -1.0f}};
  t.limit = 90.0f;
  return t;
}

species::SpeciesRows SwimmerRows(const std::vector<ChainRow>* chain, const std::vector<species::BendTurn>* bends) {
  species::SpeciesRows r = SpinoNoSwimRows();
  // Only the addresses of the chain and bends are kept, so the caller's tables must live as long
  // as the row.
  r.chain = chain;
  r.sounds = &SwimmerSounds();
  r.bends = bends;
  r.root_bone = "Root";
  return r;
}

species::SpeciesRows SwimmerPlayerRows(const species::SpeciesRows& ai, const std::vector<species::BendTurn>* bends,
                                       bool terrain_guard) {
  species::SpeciesRows r = species::PlayerRowsOf(ai);
  r.head.maxX = 35.0f;
  r.bends = bends;
  r.prevent_tunneling = terrain_guard;
  return r;
}

species::HarnessRow SwimmerHarness(float camera_slow, float forward_slow, species::HarnessRow::SwimForm form) {
  // Static because the row keeps a view of this text, which a local string would leave dangling.
  // The space before "Swim" keeps it apart from the last walker state.
  static const std::string states =
      std::string(species::kWalkerStates) + " Swim SwimGrowl SwimFast SwimFastGrowl SwimFastAtk SwimAtk Swim-";
  species::HarnessRow h;
  h.locomotion = states;
  // The three fast swims stand in the locomotion list as well; a new fast state belongs in both.
  h.run = "Run RunGrowl SwimFast SwimFastGrowl SwimFastAtk";
  h.off_ground = 0.3f;
  h.gate = species::CameraGate::A;
  h.camera_slow = camera_slow;
  h.backward = 0.3f;
  h.backward_run = 0.5f;
  h.forward_slow = forward_slow;
  h.fills_source = true;
  h.swim = form;
  return h;
}
