/*
 * Fills in the Kentrosaurus' traits and hands them to the shared tail-swing builders. Tables are
 * built on first use and kept in function-local statics: the traits feed the chain, sounds and
 * bends, the AI rows point at those three, and the player rows derive from the AI rows. The
 * harness depends on none of them.
 */
#include "game/creatures/armoured_quadrupeds/kent.hpp"

const species::TailSwingTraits& KentTraits() {
  static const species::TailSwingTraits t{.voice = {"Kent1", "Kent2", "Kent3"},
                                               .feetOffsetPerSize = -0.3f};
  return t;
}

const std::vector<species::SoundRow>& KentSounds() {
  static const std::vector<species::SoundRow> rows = species::TailSwingSounds(KentTraits());
  return rows;
}

const std::vector<species::ChainRow>& KentChain() {
  static const std::vector<species::ChainRow> rows = species::TailSwingChain(KentTraits());
  return rows;
}

const std::vector<species::BendTurn>& KentBends() {
  static const std::vector<species::BendTurn> rows = species::TailSwingBends(KentTraits());
  return rows;
}

const species::SpeciesRows& KentRows() {
  // These addresses stay good because the three tables are statics that are not rebuilt.
  static const species::SpeciesRows row =
      species::TailSwingRows("Kent|", KentTraits(), &KentChain(), &KentSounds(), &KentBends());
  return row;
}

const species::SpeciesRows& KentMoveRows() {
  static const species::SpeciesRows row = species::PlayerRowsOf(KentRows());
  return row;
}

const species::HarnessRow& KentMoveHarness() {
  static const species::HarnessRow row = species::FourLeggedHarness(
      species::kTailSwingWalkerStates, species::kTailSwingRunStates, species::CameraGate::B, 0.2f, true);
  return row;
}
