/*
 * Supplies the Stegosaurus' traits to the shared tail-swing builders and keeps the results in
 * statics made on first use. The traits lead to the chain, sounds and bends, the AI rows hold
 * pointers to these, and the player rows come from the AI rows.
 */
#include "game/creatures/armoured_quadrupeds/steg.hpp"

const species::TailSwingTraits& StegTraits() {
  // playerHolds makes TailSwingChain give the strike states the zero-turn flag and no push, where
  // it would otherwise give them a zero push.
  static const species::TailSwingTraits t{.voice = {"Steg1", "Steg2", "Steg3"},
                                               .feetOffsetPerSize = -0.5f,
                                               .playerHolds = true};
  return t;
}

const std::vector<species::SoundRow>& StegSounds() {
  static const std::vector<species::SoundRow> rows = species::TailSwingSounds(StegTraits());
  return rows;
}

const std::vector<species::ChainRow>& StegChain() {
  static const std::vector<species::ChainRow> rows = species::TailSwingChain(StegTraits());
  return rows;
}

const std::vector<species::BendTurn>& StegBends() {
  static const std::vector<species::BendTurn> rows = species::TailSwingBends(StegTraits());
  return rows;
}

const species::SpeciesRows& StegRows() {
  static const species::SpeciesRows row =
      species::TailSwingRows("Steg|", StegTraits(), &StegChain(), &StegSounds(), &StegBends());
  return row;
}

const species::SpeciesRows& StegMoveRows() {
  static const species::SpeciesRows row = species::PlayerRowsOf(StegRows());
  return row;
}

const species::HarnessRow& StegMoveHarness() {
  static const species::HarnessRow row = species::FourLeggedHarness(
      species::kTailSwingWalkerStates, species::kTailSwingRunStates, species::CameraGate::B, 0.3f, false);
  return row;
}
