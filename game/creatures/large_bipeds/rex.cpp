/*
 * Builds the constant rows that SpeciesFrame runs for `Rex` and `RexMove`, altering its own copies
 * of the shared theropod tables once, on first use. RexRows points at the static tables behind
 * RexSounds and RexChain, and RexMoveRows starts from RexRows, so a change to the AI rows reaches
 * the player class too.
 */
#include "game/creatures/large_bipeds/rex.hpp"

const std::vector<species::ChainRow>& RexChain() {
  static const std::vector<species::ChainRow> rows = [] {
    std::vector<species::ChainRow> r = TheropodWalkerChain();
    // Rows 15 to 20 of the walker chain: the sniffing, growling and biting idles.
    for (std::size_t i = 14; i < 20; ++i) r[i].flags |= species::kZeroTurn;
    return r;
  }();
  return rows;
}

const std::vector<species::SoundRow>& RexSounds() {
  // The "Atk" clips have equal volume bounds, so PlaySound uses 0.5 as it stands and draws no
  // random volume.
  static const std::vector<species::SoundRow> rows = TheropodSounds({
      {"Growl", {{{"Rex1"}, {"Rex2"}, {"Rex5"}}}},
      {"Atk", {{{"Rex3", 0.5f, 0.5f}, {"Rex4", 0.5f, 0.5f}}}},
  });
  return rows;
}

const species::SpeciesRows& RexRows() {
  static const species::SpeciesRows row = [] {
    species::SpeciesRows r = TheropodRows("Rex|", &RexSounds(), {"Rex2", "Rex3", "Rex4"});
    r.chain = &RexChain();
    return r;
  }();
  return row;
}

const species::SpeciesRows& RexMoveRows() {
  static const species::SpeciesRows row = [] {
    species::SpeciesRows r = species::PlayerRowsOf(RexRows());
    r.head.maxX = 35.0f;
    return r;
  }();
  return row;
}

const species::HarnessRow& RexMoveHarness() {
  static const species::HarnessRow row{species::kWalkerStates, "Run RunGrowl", 0.2f, species::CameraGate::C, 0.5f,
                                       0.5f, 0.5f, 0.5f, false};
  return row;
}
