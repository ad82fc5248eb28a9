/*
 * Builds the Dime tables from the shared sprawler builders plus this species' own sounds, state
 * rows and pain clips. DimeRows gathers the sound, chain and bend tables by address, which works
 * because each is a function-local static that outlives the rows. The player's rows are derived
 * from DimeRows without further changes, so an edit to the AI tables should be checked against the
 * player's class too.
 */
#include "game/creatures/armoured_quadrupeds/dime.hpp"

using species::ChainRow;
using species::ClipPick;
using species::Push;
using species::SoundRow;
using species::Window;
namespace sp = species;

const std::vector<SoundRow>& DimeSounds() {
  static const std::vector<SoundRow> rows = [] {
    // The first of the three growls is the short call and the long one together.
    SoundRow growl{"Growl", 0, 1.0f, 1.25f, ClipPick::Random, {{{"Dime1"}, {"Dime3"}, {"Dime4"}}}};
    // Both numbers are zero-based places in the clip list above: pick 0 is Dime1, and its partner
    // at place 2 is Dime4. Reordering the list changes which two calls sound together.
    growl.pair_pick = 0;
    growl.pair_clip = 2;
    return sp::SprawlerSounds(0.5f, {growl,
                                     {"Atk", 0, 1.0f, 1.25f, ClipPick::Random, {{{"Dime2"}}}},
                                     {"Repose", 0, 1.0f, 1.25f, ClipPick::Random, {{{"Idlecarn", 0.25f, 0.25f}}}}});
  }();
  return rows;
}

const std::vector<ChainRow>& DimeChain() {
  // The sound names must match rows of the species' sound table: Idle1B and Idle2B ask for "Growl"
  // at 1, which DimeSounds defines. Flags differ between close neighbours: ToSleep1 only resets,
  // ToSleep- is only constrained, and Sleep is both.
  static const std::vector<ChainRow> rows = sp::SprawlerChain(
      {"Die1 Die2", 18.0f, 8, 60.0f, 4, "Step1- Step2- ToSleep2 ToIdle2C ToEatA ToEatC", 15.0f},
      {
          {{{"EatB EatC"}}, Push::None, 0.0f, sp::kOnReset | sp::kIsConstrained},
          {{{"Sleep", Window::Any, 0, 0, sp::kNoFlag, {{{"Repose", 2}}}}},
           Push::None,
           0.0f,
           sp::kOnReset | sp::kIsConstrained},
          {{{"ToSleep1"}}, Push::None, 0.0f, sp::kOnReset},
          {{{"ToSleep-", Window::Any, 0, 0, sp::kNoFlag, {{{"Sniff", 2}}}}}, Push::None, 0.0f, sp::kIsConstrained},
          {{{"Idle1B Idle2B", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 1}}}}}},
          {{{"Idle1C", Window::Any, 0, 0, sp::kNoFlag, {{{"Sniff", 4}, {"Sniff", 7}, {"Sniff", 10}}}}}},
      });
  return rows;
}

namespace {

const std::vector<sp::BendTurn>& DimeBends() {
  static const std::vector<sp::BendTurn> turns = sp::SprawlerBends(0.0f);
  return turns;
}

}  // namespace

const sp::SpeciesRows& DimeRows() {
  static const sp::SpeciesRows row = [] {
    sp::SpeciesRows r = sp::SprawlerRows("Dime|", {1, 2, 3, 0, 4, 5, 6}, {48.0f, 0.0f, true, 0.5f});
    r.chain = &DimeChain();
    r.sounds = &DimeSounds();
    r.bends = &DimeBends();
    // Pain uses all four calls, including Dime2, which the sound table keeps for "Atk" and leaves
    // out of "Growl".
    r.pain = {"Dime1", "Dime2", "Dime3", "Dime4"};
    return r;
  }();
  return row;
}

const sp::SpeciesRows& DimeMoveRows() {
  static const sp::SpeciesRows row = sp::PlayerRowsOf(DimeRows());
  return row;
}

const sp::HarnessRow& DimeMoveHarness() {
  static const sp::HarnessRow row =
      sp::FourLeggedHarness(kDimeWalkerStates, kDimeRunStates, sp::CameraGate::A, 0.3f, true);
  return row;
}
