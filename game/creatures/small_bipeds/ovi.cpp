/*
 * Configures the shared jumping biped tables with this species' clips and a biting IdleB. The
 * chain and sounds are built once and the rows keep their addresses, so both must stay static.
 */
#include "game/creatures/small_bipeds/ovi.hpp"

namespace {

const std::vector<species::ChainRow>& chain() {
  // The option adds an IdleB row with an AtkB call in slot 1 and bites in slots 7, 9 and 11.
  static const std::vector<species::ChainRow> rows = small_biped::JumpingChain({.idle_b_bites = true});
  return rows;
}

const std::vector<species::SoundRow>& sounds() {
  // Ovi6 serves both Growl and AtkB, so replacing that clip changes both events.
  static const std::vector<species::SoundRow> rows = small_biped::JumpingSounds({{"Growl", {{{"Ovi5"}, {"Ovi6"}}}},
                                                                                 {"AtkA", {{{"Ovi2"}, {"Ovi3"}}}},
                                                                                 {"AtkB", {{{"Ovi1"}, {"Ovi6"}}}},
                                                                                 {"Call", {{{"Ovi4"}}}}},
                                                                                0.25f);
  return rows;
}

}  // namespace

const species::SpeciesRows& OviRows() {
  static const species::SpeciesRows row =
      small_biped::SpeciesRowsOf("Ovi|", &chain(), &sounds(), {"Ovi1", "Ovi2", "Ovi3", "Ovi5"});
  return row;
}

const species::SpeciesRows& OviMoveRows() {
  static const species::SpeciesRows row = small_biped::PlayerRows(OviRows(), species::SourceFill::IfEmpty);
  return row;
}

const species::HarnessRow& OviMoveHarness() {
  static const species::HarnessRow row{
      small_biped::kJumperStates, small_biped::kJumperRuns, 0.2f, species::kAnyDirection, 0.15f, 0.15f, 0.5f, 0.15f};
  return row;
}
