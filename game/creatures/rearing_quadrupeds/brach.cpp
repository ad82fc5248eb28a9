/*
 * Supplies the Brachiosaurus's tables through the shared sauropod builders, with a Variant for the
 * places where its chain departs from the defaults. BrachRows gathers the chain, sounds and bends
 * by address, and the player rows derive from BrachRows. Each table is built on its first call.
 */
#include "game/creatures/rearing_quadrupeds/brach.hpp"

namespace {
constexpr sauropod::Voice kVoice = {"Brach1", "Brach2", "Brach3", "Brach4"};
// Fields left out keep their defaults. Designated initialisers must follow the order in which
// Variant declares its fields.
constexpr sauropod::Variant kBrachVariant{.walk = 15.0f,
                                          .walk_back = 15.0f,
                                          .sit_resets = false,
                                          .sleep = "Sleep ToSleep",
                                          .repose_slot = 2,
                                          .sit_growl_slot = 7};
}  // namespace

const std::vector<species::SoundRow>& BrachSounds() {
  static const std::vector<species::SoundRow> rows = sauropod::Sounds(kVoice, {1.0f, 1.25f});
  return rows;
}

const std::vector<species::ChainRow>& BrachChain() {
  static const std::vector<species::ChainRow> rows = sauropod::Chain(kBrachVariant);
  return rows;
}

const std::vector<species::BendTurn>& BrachBends() {
  static const std::vector<species::BendTurn> turns = sauropod::Bends(true);
  return turns;
}

const species::SpeciesRows& BrachRows() {
  // The foot offset grows with size: -0.6 per unit puts the feet 1.2 deep at size 2.
  static const species::SpeciesRows row =
      sauropod::AiRows("Brach|", -0.6f, 0.25f, &BrachChain(), &BrachSounds(), &BrachBends(), kVoice);
  return row;
}

const species::SpeciesRows& BrachMoveRows() {
  static const species::SpeciesRows row = sauropod::PlayerRows(BrachRows());
  return row;
}

const species::HarnessRow& BrachMoveHarness() {
  static const species::HarnessRow row = rearing::Harness(sauropod::kWalkerStates, species::kNotBackward, 0.3f, 0.2f);
  return row;
}
