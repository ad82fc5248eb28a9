/*
 * Assembles the sound, AI, player and harness rows of this walker from the shared theropod
 * builders, adding its own clips and limits. The player row derives from the AI row.
 */
#include "game/creatures/large_bipeds/bary.hpp"

const std::vector<species::SoundRow>& BarySounds() {
  static const std::vector<species::SoundRow> rows = TheropodSounds({
      {"Growl", {{{"Bary1"}, {"Bary2"}}}},
      {"Atk", {{{"Bary3", 0.5f, 0.5f}, {"Bary4", 0.6f, 0.6f}}}},
  });
  return rows;
}

const species::SpeciesRows& BaryRows() {
  static const species::SpeciesRows row =
      TheropodRows("Bary|", &BarySounds(), {"Bary1", "Bary2", "Bary3", "Bary4"});
  return row;
}

const species::SpeciesRows& BaryMoveRows() {
  static const species::SpeciesRows row = [] {
    // A separate copy, so the wider head limit set next leaves the AI's row unchanged.
    species::SpeciesRows r = species::PlayerRowsOf(BaryRows());
    r.head.maxX = 35.0f;
    return r;
  }();
  return row;
}

const species::HarnessRow& BaryMoveHarness() {
  static const species::HarnessRow row{species::kWalkerStates, "Run RunGrowl", 0.2f, species::CameraGate::A, 0.3f,
                                       0.3f, 0.5f, 0.3f, true};
  return row;
}
