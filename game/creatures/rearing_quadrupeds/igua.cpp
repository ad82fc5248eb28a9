/*
 * Supplies the Iguanodon's tables by calling the ornithopod builders with their default Variant.
 * IguaRows gathers the chain, sounds and bends by address, and the player rows derive from it.
 */
#include "game/creatures/rearing_quadrupeds/igua.hpp"

const std::vector<species::SoundRow>& IguaSounds() {
  // With false, all three clips serve "Growl" and no "Call" row exists; the default chain never
  // asks for one.
  static const std::vector<species::SoundRow> rows = ornithopod::Sounds({"Igua1", "Igua2", "Igua3"}, false);
  return rows;
}

const std::vector<species::ChainRow>& IguaChain() {
  static const std::vector<species::ChainRow> rows = ornithopod::Chain({});
  return rows;
}

const std::vector<species::BendTurn>& IguaBends() {
  static const std::vector<species::BendTurn> turns = ornithopod::Bends(ornithopod::Neck::A);
  return turns;
}

const species::SpeciesRows& IguaRows() {
  static const species::SpeciesRows row =
      ornithopod::AiRows("Igua|", &IguaChain(), &IguaSounds(), &IguaBends(), {"Igua1", "Igua2", "Igua3"}, false);
  return row;
}

const species::SpeciesRows& IguaMoveRows() {
  // Replaces the AI's head turn of 50 with 25.
  static const species::SpeciesRows row = rearing::MoveRows(IguaRows(), 25.0f, species::SourceFill::IfEmpty);
  return row;
}

const species::HarnessRow& IguaMoveHarness() {
  static const species::HarnessRow row =
      rearing::Harness(ornithopod::kWalkerStates, species::kAnyDirection, 0.2f, 0.2f);
  return row;
}
