/*
 * Supplies the Argentinosaurus's tables by giving its voice clips and an unchanged Variant to the
 * shared sauropod builders. ArgeRows ties the chain, sounds and bends together, and the player
 * rows derive from it. Each table is built on its first call.
 */
#include "game/creatures/rearing_quadrupeds/arge.hpp"

namespace {
constexpr sauropod::Voice kVoice = {"Arge1", "Arge2", "Arge3", "Arge4"};
}

const std::vector<species::SoundRow>& ArgeSounds() {
  static const std::vector<species::SoundRow> rows = sauropod::Sounds(kVoice, {0.7f, 0.8f});
  return rows;
}

const std::vector<species::ChainRow>& ArgeChain() {
  // Takes the Variant's defaults as they are, so changing a default changes this chain.
  static const std::vector<species::ChainRow> rows = sauropod::Chain(sauropod::Variant{});
  return rows;
}

const std::vector<species::BendTurn>& ArgeBends() {
  static const std::vector<species::BendTurn> turns = sauropod::Bends(false);
  return turns;
}

const species::SpeciesRows& ArgeRows() {
  // The tables passed by address are function statics, so they outlive this row.
  static const species::SpeciesRows row =
      sauropod::AiRows("Arge|", -0.1f, 0.1f, &ArgeChain(), &ArgeSounds(), &ArgeBends(), kVoice);
  return row;
}

const species::SpeciesRows& ArgeMoveRows() {
  static const species::SpeciesRows row = sauropod::PlayerRows(ArgeRows());
  return row;
}

const species::HarnessRow& ArgeMoveHarness() {
  static const species::HarnessRow row = rearing::Harness(sauropod::kWalkerStates, species::kAnyDirection, 0.3f, 0.2f);
  return row;
}
