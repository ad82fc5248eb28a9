/*
 * Builds the tables for the AI and the player swimmer, each once on first call as a function-local
 * static, so the chain and bend lists handed over by address outlive the rows built from them. The
 * AI row comes first; the player row is derived from it with a shorter bend list.
 */
#include "game/creatures/large_bipeds/spino.hpp"

#include <algorithm>

#include "game/creatures/large_bipeds/theropod.hpp"

using species::SwimDir;

const std::vector<species::BendTurn>& SpinoBends() {
  static const std::vector<species::BendTurn> turns = [] {
    std::vector<species::BendTurn> v{SwimmerRootPitch()};
    v.insert(v.end(), TheropodWalkerBends().begin(), TheropodWalkerBends().end());
    return v;
  }();
  return turns;
}

const std::vector<species::BendTurn>& SpinoMoveBends() {
  static const std::vector<species::BendTurn> turns = [] {
    std::vector<species::BendTurn> v = SpinoBends();
    // remove_if only moves the kept turns forward, so erase has to cut the leftover end. Both work
    // on a copy, which leaves the hip turns in the AI's list.
    v.erase(std::remove_if(v.begin(), v.end(),
                           [](const species::BendTurn& t) { return t.bone == "Right_Hips" || t.bone == "Left_Hips"; }),
            v.end());
    return v;
  }();
  return turns;
}

const std::vector<species::ChainRow>& SpinoChain() {
  static const std::vector<species::ChainRow> rows = SwimmerChain(50.0f, 128.0f, 50.0f, 25.0f);
  return rows;
}

const species::SpeciesRows& SpinoRows() {
  static const species::SpeciesRows row = [] {
    species::SpeciesRows r = SwimmerRows(&SpinoChain(), &SpinoBends());
    r.swim.on = true;
    r.swim.steer_off = "SwimEat";
    // Two entries push Along: 1 with 40 and 2 with 100.
    r.swim.pushes = {{0, SwimDir::Zero, 0.0f},      {1, SwimDir::Along, 40.0f},   {-1, SwimDir::Back, 20.0f},
                     {10, SwimDir::HeadDown, 20.0f}, {-10, SwimDir::HeadUp, 20.0f}, {2, SwimDir::Along, 100.0f}};
    return r;
  }();
  return row;
}

const species::SpeciesRows& SpinoMoveRows() {
  static const species::SpeciesRows row = SwimmerPlayerRows(SpinoRows(), &SpinoMoveBends(), true);
  return row;
}

const species::HarnessRow& SpinoMoveHarness() {
  static const species::HarnessRow row = [] {
    species::HarnessRow h = SwimmerHarness(0.5f, 0.5f, species::HarnessRow::SwimForm::Climbing);
    h.swim_buttons = true;
    return h;
  }();
  return row;
}
