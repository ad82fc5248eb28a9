/*
 * Supplies this walker's clips and limits to the shared theropod builders and keeps the resulting
 * rows as statics. The player row is made from the AI row.
 */
#include "game/creatures/large_bipeds/carn.hpp"

const std::vector<species::SoundRow>& CarnSounds() {
  static const std::vector<species::SoundRow> rows = TheropodSounds({
      {"Growl", {{{"Carn1"}, {"Carn2"}}}},
      {"Atk", {{{"Carn3", 0.5f, 0.5f}, {"Carn4", 0.5f, 0.5f}}}},
  });
  return rows;
}

const species::SpeciesRows& CarnRows() {
  static const species::SpeciesRows row = TheropodRows("Carn|", &CarnSounds(), {"Carn1", "Carn3", "Carn4"});
  return row;
}

const species::SpeciesRows& CarnMoveRows() {
  static const species::SpeciesRows row = [] {
    // Edits to CarnRows carry over to the player, except for maxX, which is replaced on this copy.
    species::SpeciesRows r = species::PlayerRowsOf(CarnRows());
    r.head.maxX = 30.0f;
    return r;
  }();
  return row;
}

const species::HarnessRow& CarnMoveHarness() {
  static const species::HarnessRow row{species::kWalkerStates, "Run RunGrowl", 0.2f, species::CameraGate::A, 0.3f,
                                       0.2f, 0.3f, 0.3f, false};
  return row;
}
