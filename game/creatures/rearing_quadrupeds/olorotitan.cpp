/*
 * Supplies the Olorotitan's tables by copying the Parasaurolophus's rows and changing a few
 * fields, so most edits to ParaRows show up here too. The player class gets its own chain, whose
 * run pushes go through MoveTemp.
 */
#include "game/creatures/rearing_quadrupeds/olorotitan.hpp"

#include "game/creatures/core/manager.hpp"

const std::vector<species::ChainRow>& OlorotitanMoveChain() {
  static const std::vector<species::ChainRow> rows =
      ornithopod::Chain({.call = "Call", .drop_resets = true, .player_runs = true});
  return rows;
}

const species::SpeciesRows& OlorotitanRows() {
  static const species::SpeciesRows row = [] {
    // A copy, so the Parasaurolophus keeps its own source fill; the chain, sounds and bends still
    // point at its tables.
    species::SpeciesRows r = ParaRows();
    r.source_fill = species::SourceFill::Always;
    return r;
  }();
  return row;
}

const species::SpeciesRows& OlorotitanMoveRows() {
  static const species::SpeciesRows row = [] {
    species::SpeciesRows r =
        rearing::MoveRows(OlorotitanRows(), 30.0f, species::SourceFill::Always, /*terrain_guard=*/false);
    r.chain = &OlorotitanMoveChain();
    return r;
  }();
  return row;
}

const species::HarnessRow& OlorotitanMoveHarness() {
  static const species::HarnessRow row =
      rearing::Harness(ornithopod::kWalkerStates, species::kAnyDirection, 0.3f, 0.2f);
  return row;
}

void OlorotitanMove::MoveTemp(engine::Vec3 dir, float force, bool jump) {
  // May be null, hence the test before the scene is read; the force then stays as given.
  const Manager* settings = main.get();
  if (IsFollower && settings && settings->environmentState == Manager::EnvironmentState::GameScene) force *= 2.0f;
  TurnAndPush(dir, force, jump);
}
