/*
 * Configures the shared jumping biped tables with this species' clips, attack voice and resting
 * flags; the player's rows are derived from the AI's.
 */
#include "game/creatures/small_bipeds/rap.hpp"

namespace {

const std::vector<species::ChainRow>& chain() {
  // The second option puts kIsConstrained on EatC beside kOnReset, as EatA and EatB have it
  // already.
  static const std::vector<species::ChainRow> rows =
      small_biped::JumpingChain({.idle_atk3 = "AtkA", .eat_c_constrained = true});
  return rows;
}

const std::vector<species::SoundRow>& sounds() {
  // Rap4 is the whole Call set and also one of three AtkB clips. The last number is the Repose
  // volume, far below the 0.25 of the Oviraptor.
  static const std::vector<species::SoundRow> rows =
      small_biped::JumpingSounds({{"Growl", {{{"Rap5"}, {"Rap6"}}}},
                                  {"AtkA", {{{"Rap2"}, {"Rap3"}}}},
                                  {"AtkB", {{{"Rap1"}, {"Rap6"}, {"Rap4"}}}},
                                  {"Call", {{{"Rap4"}}}}},
                                 0.01f);
  return rows;
}

}  // namespace

const species::SpeciesRows& RapRows() {
  static const species::SpeciesRows row =
      small_biped::SpeciesRowsOf("Rap|", &chain(), &sounds(), {"Rap1", "Rap2", "Rap3", "Rap6"});
  return row;
}

const species::SpeciesRows& RapMoveRows() {
  static const species::SpeciesRows row = small_biped::PlayerRows(RapRows(), species::SourceFill::IfEmpty);
  return row;
}

const species::HarnessRow& RapMoveHarness() {
  static const species::HarnessRow row{
      small_biped::kJumperStates, small_biped::kRunJumperRuns, 0.2f, species::kNotBackward, 0.2f, 0.3f, 0.5f, 0.2f};
  return row;
}
