/*
 * Builds this animal's rows on the Tyrannosaurus's chain and harness, with its own pushes, sounds
 * and bends. The player row follows the AI row, and the player class can replace its head angles
 * just before the bends use them.
 */
#include "game/creatures/large_bipeds/cera.hpp"

#include "game/creatures/large_bipeds/rex.hpp"

using species::Angle;
using species::BendTurn;

const std::vector<species::ChainRow>& CeraChain() {
  static const std::vector<species::ChainRow> rows = TheropodChainPushes(RexChain(), 6.0f, 14.0f, 5.0f, 3.0f);
  return rows;
}

const std::vector<species::SoundRow>& CeraSounds() {
  static const std::vector<species::SoundRow> rows = TheropodSounds({
      {"Growl", {{{"Rex1"}, {"Rex2"}, {"Crea5"}}}},
      {"Atk", {{{"Crea3", 0.5f, 0.5f}, {"Crea4", 0.5f, 0.5f}}}},
  });
  return rows;
}

const std::vector<BendTurn>& CeraBends() {
  static const std::vector<BendTurn> turns = [] {
    std::vector<BendTurn> v;
    const engine::Vec3 up{0, 1, 0}, fwd{0, 0, 1};
    AddHeadTurns(v, {"Spine0", "Spine2", "Neck0", "Neck1", "Neck2", "Head"}, up, 1.0f, fwd, -1.0f);
    AddTailTurns(v, {"Tail1", "Tail2", "Tail3", "Tail4", "Tail5", "Tail6", "Tail7", "Tail8", "Tail9", "Tail10",
                     "Tail11", "Tail12"},
                 up, -1.0f);
    // The head has a second entry, after the look-at turns, that adds the LastHit angle.
    v.push_back({"Head", 1, true, {}, {Angle::LastHit, 1.0f}, {}, {}, true});
    return v;
  }();
  return turns;
}

const species::SpeciesRows& CeraRows() {
  static const species::SpeciesRows row = [] {
    // The Rex prefix makes the class look up the Tyrannosaurus's state names, which the chain
    // taken from RexChain also relies on.
    species::SpeciesRows r = TheropodRows("Rex|", &CeraSounds(), {"Rex2", "Crea3", "Crea4"});
    r.head.maxX = 35.0f;
    r.chain = &CeraChain();
    r.bends = &CeraBends();
    r.leg_rig = Creature::LegRig::Ceratosaurus;
    r.withers = {0, 0, 0};
    return r;
  }();
  return row;
}

const species::SpeciesRows& CeratMoveRows() {
  static const species::SpeciesRows row = species::PlayerRowsOf(CeraRows());
  return row;
}

// Shared with the Tyrannosaurus, so a change to its harness row also changes this animal.
const species::HarnessRow& CeratMoveHarness() { return RexMoveHarness(); }

void CeratMove::describe(engine::TypeBuilder<CeratMove>& t) {
  using T = CeratMove;
  ZEVO_DESCRIBE_FIELDS(ZEVO_CERA_FIELDS)
  t.field("UseTest", &T::UseTest);
  t.field("TestHeadX", &T::TestHeadX);
  t.field("TestheadY", &T::TestheadY);
}

void CeratMove::BeforeBends() {
  // With the switch off, the look-at's angles pass through untouched; with it on, both are
  // overwritten on each call.
  if (!UseTest) return;
  headX = TestHeadX;
  headY = TestheadY;
}
