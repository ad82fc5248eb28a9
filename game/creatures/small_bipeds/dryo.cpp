/*
 * Reuses the sitting biped's rows, including the "Galli|" prefix, chain and sounds, and changes
 * how audio sources are filled.
 */
#include "game/creatures/small_bipeds/dryo.hpp"

const species::SpeciesRows& DryoRows() {
  static const species::SpeciesRows row = [] {
    species::SpeciesRows r = SittingRows();
    // SittingRows returns a copy, so this leaves the Gallimimus' rows alone.
    r.source_fill = species::SourceFill::Always;
    return r;
  }();
  return row;
}

const species::SpeciesRows& DryoMoveRows() {
  static const species::SpeciesRows row =
      small_biped::PlayerRows(DryoRows(), species::SourceFill::Always, /*terrain_guard=*/false);
  return row;
}

const species::HarnessRow& DryoMoveHarness() {
  // Unlike the Gallimimus' list, this run list leaves out IdleJumpStart and IdleJumpEnd.
  static const species::HarnessRow row{small_biped::kSitterStates,
                                       "Run RunGrowl JumpIdle RunJumpStart RunJumpEnd",
                                       0.2f,
                                       species::kAnyDirection,
                                       0.3f,
                                       0.3f,
                                       0.5f,
                                       0.3f};
  return row;
}
