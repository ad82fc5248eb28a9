/*
 * Builds the Troodon's tables once, on first use, and hands out references to them. The player
 * rows are derived from the AI rows, which draw on the chain and sound tables, so asking for the
 * player rows first builds the others on the way.
 */
#include "game/creatures/small_bipeds/troo.hpp"

namespace {

const std::vector<species::ChainRow>& chain() {
  // The empty braces keep every JumpingVariant default, so the Troodon is the baseline the other
  // members differ from.
  static const std::vector<species::ChainRow> rows = small_biped::JumpingChain({});
  return rows;
}

const std::vector<species::SoundRow>& sounds() {
  static const std::vector<species::SoundRow> rows =
      small_biped::JumpingSounds({{"Growl", {{{"Troo5"}, {"Troo6"}}}},
                                  {"AtkA", {{{"Troo2"}, {"Troo3"}}}},
                                  {"AtkB", {{{"Troo1"}, {"Troo6"}, {"Troo4"}}}},
                                  {"Call", {{{"Troo4"}}}}},
                                 0.01f);
  return rows;
}

}  // namespace

const species::SpeciesRows& TrooRows() {
  // Both tables go in by address; as function statics they keep one place while the game runs.
  static const species::SpeciesRows row =
      small_biped::SpeciesRowsOf("Troo|", &chain(), &sounds(), {"Troo1", "Troo2", "Troo3", "Troo5"});
  return row;
}

const species::SpeciesRows& TrooMoveRows() {
  static const species::SpeciesRows row = small_biped::PlayerRows(TrooRows(), species::SourceFill::None);
  return row;
}

const species::HarnessRow& TrooMoveHarness() {
  static const species::HarnessRow row{
      small_biped::kJumperStates, small_biped::kJumperRuns, 0.2f, species::kNotBackward, 0.2f, 0.2f, 0.5f, 0.2f};
  return row;
}
