/*
 * Builds the Tric tables on first use, each kept in a function-local static and handed out by
 * const reference, so callers share one copy. The voice feeds both the sound table and the AI
 * rows, the AI rows also take the chain and the sounds, and the player rows are derived from the
 * AI rows. Asking for a later table therefore builds the ones it depends on first.
 */
#include "game/creatures/armoured_quadrupeds/tric.hpp"

const species::HornedVoice& TricVoice() {
  static const species::HornedVoice v{.voice = {"Tric1", "Tric2", "Tric3", "Tric4"},
                                      .step = "Medstep",
                                      .chew = {1.0f, 1.25f},
                                      .repose = {1.5f, 1.75f},
                                      .sniff = {1.2f, 1.5f},
                                      .step_pitch = {0.75f, 1.25f},
                                      .slip = {1.0f, 1.25f},
                                      .die = {1.5f, 1.75f},
                                      .die_water = {"Largesplash"},
                                      .die_land = {"Largestep"}};
  return v;
}

const std::vector<species::SoundRow>& TricSounds() {
  static const std::vector<species::SoundRow> rows = species::HornedQuadSounds(TricVoice());
  return rows;
}

const std::vector<species::ChainRow>& TricChain() {
  static const std::vector<species::ChainRow> rows = species::HornedTwoSetChain(18.0f);
  return rows;
}

const species::SpeciesRows& TricRows() {
  // The rows receive the addresses of the chain and sound tables. Those statics finish
  // construction before this one does, so they also outlive it at exit.
  static const species::SpeciesRows row =
      species::HornedQuadRows("Tric|", -0.5f, &TricChain(), &TricSounds(), TricVoice());
  return row;
}

const species::SpeciesRows& TricMoveRows() {
  static const species::SpeciesRows row = species::HornedQuadMoveRows(TricRows(), 35.0f);
  return row;
}

const species::HarnessRow& TricMoveHarness() {
  static const species::HarnessRow row =
      species::HornedHarness(species::kHornedTwoSetWalkerStates, species::CameraGate::A, 0.3f);
  return row;
}
