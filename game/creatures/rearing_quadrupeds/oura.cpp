/*
 * Supplies the Ouranosaurus's tables: the ornithopod builders' default chain, its own three voice
 * clips and the third neck form. OuraRows gathers them by address, and the player rows derive from
 * it.
 */
#include "game/creatures/rearing_quadrupeds/oura.hpp"

const std::vector<species::SoundRow>& OuraSounds() {
  static const std::vector<species::SoundRow> rows = ornithopod::Sounds({"Oura1", "Oura2", "Oura3"}, false);
  return rows;
}

const std::vector<species::ChainRow>& OuraChain() {
  static const std::vector<species::ChainRow> rows = ornithopod::Chain({});
  return rows;
}

const std::vector<species::BendTurn>& OuraBends() {
  // Neck::C twists by NeckTwist, where the other two forms use HeadX.
  static const std::vector<species::BendTurn> turns = ornithopod::Bends(ornithopod::Neck::C);
  return turns;
}

const species::SpeciesRows& OuraRows() {
  static const species::SpeciesRows row =
      ornithopod::AiRows("Oura|", &OuraChain(), &OuraSounds(), &OuraBends(), {"Oura1", "Oura2", "Oura3"}, false);
  return row;
}

const species::SpeciesRows& OuraMoveRows() {
  // Sets the head turn to 50, the same as the AI's.
  static const species::SpeciesRows row = rearing::MoveRows(OuraRows(), 50.0f, species::SourceFill::None);
  return row;
}

const species::HarnessRow& OuraMoveHarness() {
  static const species::HarnessRow row =
      rearing::Harness(ornithopod::kWalkerStates, species::kAnyDirection, 0.3f, 0.2f);
  return row;
}
