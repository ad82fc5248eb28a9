/*
 * Builds the Anky tables by handing one set of traits to the shared TailSwing builders. Each table
 * is a function-local static, built on the first call and returned by reference, so the addresses
 * stored in a rows object stay valid until the program ends. Building the AI rows calls the
 * traits, chain, sounds and bends functions first, so no start-up order has to be kept. The
 * player's rows start from the AI's and differ in their sound table.
 */
#include "game/creatures/armoured_quadrupeds/anky.hpp"

const species::TailSwingTraits& AnkyTraits() {
  static const species::TailSwingTraits t{.voice = {"Anky1", "Anky2", "Anky3", "Anky4"},
                                               .feetOffsetPerSize = -0.4f,
                                               .growlStrikes = true,
                                               .diePitchOnVoice = true,
                                               .relaxesRoll = true};
  return t;
}

const std::vector<species::SoundRow>& AnkySounds() {
  static const std::vector<species::SoundRow> rows = species::TailSwingSounds(AnkyTraits());
  return rows;
}

const std::vector<species::ChainRow>& AnkyChain() {
  static const std::vector<species::ChainRow> rows = species::TailSwingChain(AnkyTraits());
  return rows;
}

const std::vector<species::BendTurn>& AnkyBends() {
  static const std::vector<species::BendTurn> rows = species::TailSwingBends(AnkyTraits());
  return rows;
}

const species::SpeciesRows& AnkyRows() {
  static const species::SpeciesRows row =
      species::TailSwingRows("Anky|", AnkyTraits(), &AnkyChain(), &AnkySounds(), &AnkyBends());
  return row;
}

// The player's steps on the ground sound louder than the AI animal's.
const std::vector<species::SoundRow>& AnkyMoveSounds() {
  // The traits are the same as for AnkySounds; only the extra step clip argument differs, so a
  // change to AnkyTraits reaches both tables.
  static const std::vector<species::SoundRow> rows =
      species::TailSwingSounds(AnkyTraits(), {"Medstep", 0.75f, 1.0f});
  return rows;
}

const species::SpeciesRows& AnkyMoveRows() {
  static const species::SpeciesRows row = [] {
    species::SpeciesRows r = species::PlayerRowsOf(AnkyRows());
    // Replaces the pointer in the player's own copy, so the AI row keeps pointing at AnkySounds.
    r.sounds = &AnkyMoveSounds();
    return r;
  }();
  return row;
}

const species::HarnessRow& AnkyMoveHarness() {
  static const species::HarnessRow row = species::FourLeggedHarness(
      species::kTailSwingWalkerStates, species::kTailSwingRunStates, species::CameraGate::A, 0.3f, true);
  return row;
}
