/*
 * Builds the rows and harness settings of the smallest biped once, on first use; the player's rows
 * start from the AI's.
 */
#include "game/creatures/small_bipeds/comp.hpp"

const species::SpeciesRows& CompRows() {
  static const species::SpeciesRows row = [] {
    species::SpeciesRows r = small_biped::SpeciesRowsOf("Comp|", &small_biped::CompChain(), &small_biped::CompSounds(),
                                                        {"Comp1", "Comp2", "Comp3", "Comp4"}, 9);
    // Set before the row becomes const, replacing the value from the shared small biped rows.
    r.medium.air_gravity = 0.5f;
    return r;
  }();
  return row;
}

const species::SpeciesRows& CompMoveRows() {
  static const species::SpeciesRows row = small_biped::PlayerRows(CompRows(), species::SourceFill::None);
  return row;
}

const species::HarnessRow& CompMoveHarness() {
  static const species::HarnessRow row{
      small_biped::kCompStates, small_biped::kRunJumperRuns, 0.2f, species::kNotBackward, 0.3f, 0.3f, 0.5f, 0.3f};
  return row;
}
