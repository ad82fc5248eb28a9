/*
 * Assembles the rows of a biped that sits and never attacks, from the shared sitting chain and
 * sounds, then derives the player's rows and harness from them.
 */
#include "game/creatures/small_bipeds/galli.hpp"

// Returns by value so that another species can adjust its own copy; the chain and sound tables
// behind it stay shared through pointers.
species::SpeciesRows SittingRows() {
  species::SpeciesRows r = small_biped::SpeciesRowsOf(
      "Galli|", &small_biped::SittingChain(), &small_biped::SittingSounds(), {"Galli1", "Galli2", "Galli3", "Galli4"});
  // Three idles, eat, drink and sleep: the fourth idle slot is empty.
  r.behaviour = {1, 2, 3, 0, 4, 5, 6};
  r.dead_attack = false;  // no attack states to stop
  return r;
}

const species::SpeciesRows& GalliRows() {
  static const species::SpeciesRows row = SittingRows();
  return row;
}

// Calling this first is fine, as GalliRows builds its static on demand.
const species::SpeciesRows& GalliMoveRows() {
  static const species::SpeciesRows row = small_biped::PlayerRows(GalliRows(), species::SourceFill::IfEmpty);
  return row;
}

const species::HarnessRow& GalliMoveHarness() {
  static const species::HarnessRow row{small_biped::kSitterStates,
                                       "Run RunGrowl IdleJumpStart IdleJumpEnd RunJumpStart RunJumpEnd JumpIdle",
                                       0.2f,
                                       species::kAnyDirection,
                                       0.2f,
                                       0.2f,
                                       0.5f,
                                       0.2f};
  return row;
}
