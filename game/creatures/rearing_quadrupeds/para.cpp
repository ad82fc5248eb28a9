/*
 * Supplies the Parasaurolophus's tables from the ornithopod builders, with a separate calling
 * voice. ParaRows gathers the chain, sounds and bends by address, and the player rows derive from
 * it.
 */
#include "game/creatures/rearing_quadrupeds/para.hpp"

const std::vector<species::SoundRow>& ParaSounds() {
  static const std::vector<species::SoundRow> rows = ornithopod::Sounds({"Para1", "Para2", "Para3", "Para4"}, true);
  return rows;
}

const std::vector<species::ChainRow>& ParaChain() {
  // This "Call" must match the `true` given to Sounds in ParaSounds, which adds the row of that
  // name.
  static const std::vector<species::ChainRow> rows = ornithopod::Chain({.call = "Call", .drop_resets = true});
  return rows;
}

const std::vector<species::BendTurn>& ParaBends() {
  static const std::vector<species::BendTurn> turns = ornithopod::Bends(ornithopod::Neck::B);
  return turns;
}

const species::SpeciesRows& ParaRows() {
  // The pain list takes all four clips, although "Growl" uses only two.
  static const species::SpeciesRows row = ornithopod::AiRows("Para|", &ParaChain(), &ParaSounds(), &ParaBends(),
                                                             {"Para1", "Para2", "Para3", "Para4"}, true);
  return row;
}

const species::SpeciesRows& ParaMoveRows() {
  static const species::SpeciesRows row = rearing::MoveRows(ParaRows(), 25.0f, species::SourceFill::IfEmpty);
  return row;
}

const species::HarnessRow& ParaMoveHarness() {
  static const species::HarnessRow row =
      rearing::Harness(ornithopod::kWalkerStates, species::kNotBackward, 0.2f, 1.0f / 5.0f);
  return row;
}
