/*
 * Describes the Styracosaurus to the shared horned-quadruped builders. Its voice record goes into
 * both the sound table and the AI rows; these rows also point at the chain, and the player rows
 * are made from them. Tables are built once, on first use.
 */
#include "game/creatures/armoured_quadrupeds/styra.hpp"

const species::HornedVoice& StyraVoice() {
  static const species::HornedVoice v{.voice = {"Styra1", "Styra2", "Styra3", "Styra4"},
                                      .step = "Medstep",
                                      .chew = {1.0f, 1.25f},
                                      .repose = {1.5f, 1.75f},
                                      .sniff = {1.2f, 1.5f},
                                      .step_pitch = {0.5f, 0.75f},
                                      .slip = {1.0f, 1.25f},
                                      .die = {1.5f, 1.75f},
                                      .die_water = {"Largesplash"},
                                      .die_land = {"Largestep"}};
  return v;
}

const std::vector<species::SoundRow>& StyraSounds() {
  static const std::vector<species::SoundRow> rows = species::HornedQuadSounds(StyraVoice());
  return rows;
}

const std::vector<species::ChainRow>& StyraChain() {
  // Only the walking push is chosen here; the other pushes belong to the shared two-set chain.
  static const std::vector<species::ChainRow> rows = species::HornedTwoSetChain(15.0f);
  return rows;
}

const species::SpeciesRows& StyraRows() {
  // The feet offset is per unit of size: at -0.5 a body of size 2 has its feet 1 deep.
  static const species::SpeciesRows row =
      species::HornedQuadRows("Styra|", -0.5f, &StyraChain(), &StyraSounds(), StyraVoice());
  return row;
}

const species::SpeciesRows& StyraMoveRows() {
  static const species::SpeciesRows row = species::HornedQuadMoveRows(StyraRows(), 35.0f);
  return row;
}

const species::HarnessRow& StyraMoveHarness() {
  static const species::HarnessRow row =
      species::HornedHarness(species::kHornedTwoSetWalkerStates, species::CameraGate::B, 0.2f);
  return row;
}
