/*
 * Describes the Protoceratops to the shared horned-quadruped builders through its voice record and
 * a few numbers. The voice feeds both the sound table and the AI rows, which the player rows are
 * then derived from, and results are kept in statics built on first use.
 */
#include "game/creatures/armoured_quadrupeds/proto.hpp"

const species::HornedVoice& ProtoVoice() {
  static const species::HornedVoice v{.voice = {"Proto1", "Proto2", "Proto3", "Proto4"},
                                      .step = "Smallstep",
                                      .chew = {2.0f, 2.25f},
                                      .repose = {3.5f, 3.75f},
                                      .sniff = {2.0f, 2.5f},
                                      .step_pitch = {0.75f, 1.25f},
                                      .slip = {2.0f, 2.25f},
                                      .die = {1.0f, 1.25f},
                                      .die_water = {"Medsplash", 0.5f, 0.75f},
                                      .die_land = {"Smallstep", 0.5f, 0.75f}};
  return v;
}

const std::vector<species::SoundRow>& ProtoSounds() {
  static const std::vector<species::SoundRow> rows = species::HornedQuadSounds(ProtoVoice());
  return rows;
}

// Hands out the shared one-set table itself, not a copy, so a change to that table reaches this
// species too.
const std::vector<species::ChainRow>& ProtoChain() { return species::HornedOneSetChain(); }

const species::SpeciesRows& ProtoRows() {
  static const species::SpeciesRows row =
      species::HornedQuadRows("Proto|", -0.25f, &ProtoChain(), &ProtoSounds(), ProtoVoice());
  return row;
}

const species::SpeciesRows& ProtoMoveRows() {
  // The player rows start from the AI rows and take 25 as their own head turn.
  static const species::SpeciesRows row = species::HornedQuadMoveRows(ProtoRows(), 25.0f);
  return row;
}

const species::HarnessRow& ProtoMoveHarness() {
  static const species::HarnessRow row =
      species::HornedHarness(species::kHornedOneSetWalkerStates, species::CameraGate::B, 0.3f);
  return row;
}
