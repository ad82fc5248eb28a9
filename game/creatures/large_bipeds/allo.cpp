/*
 * Derives this animal's AI and player rows from the shared swimmer builders and sets only what
 * differs. The player's row starts from the AI's, so most edits to the AI row carry over. Each
 * table is a local static, built on first use, so the functions can be called in any order.
 */
#include "game/creatures/large_bipeds/allo.hpp"

#include "game/creatures/large_bipeds/theropod.hpp"

using species::Angle;
using species::BendTurn;

const std::vector<BendTurn>& AlloBends() {
  static const std::vector<BendTurn> turns = [] {
    std::vector<BendTurn> v;
    const engine::Vec3 up{0, 1, 0}, right{1, 0, 0};
    AddHeadTurns(v, {"Spine0", "Spine2", "Neck0", "Neck1", "Neck2", "Head"}, up, -1.0f, right, -1.0f);
    AddTailTurns(v, {"Tail2", "Tail3", "Tail4", "Tail5", "Tail6"}, up, 1.0f);
    // The hips take the roll with opposite signs: a roll of 5 gives -5 on the right and 5 on the
    // left.
    v.push_back({"Right_Hips", 0, true, {}, {}, {Angle::Roll, -1.0f}});
    v.push_back({"Left_Hips", 0, true, {}, {}, {Angle::Roll, 1.0f}});
    v.push_back({"Head", 1, true, {}, {Angle::LastHit, 1.0f}, {}, {}, true});
    return v;
  }();
  return turns;
}

const std::vector<BendTurn>& AlloMoveBends() {
  static const std::vector<BendTurn> turns = [] {
    std::vector<BendTurn> v{SwimmerRootPitch()};
    // The root pitch stays ahead of the copied AI turns. Both calls return the same static vector,
    // so the two iterators form a valid range.
    v.insert(v.end(), AlloBends().begin(), AlloBends().end());
    return v;
  }();
  return turns;
}

const std::vector<species::ChainRow>& AlloChain() {
  static const std::vector<species::ChainRow> rows = SwimmerChain(20.0f, 40.0f, 10.0f, 5.0f);
  return rows;
}

const species::SpeciesRows& AlloRows() {
  static const species::SpeciesRows row = [] {
    species::SpeciesRows r = SwimmerRows(&AlloChain(), &AlloBends());
    r.leg_rig = Creature::LegRig::Allosaurus;
    r.source_fill = species::SourceFill::IfEmpty;
    r.swim.tells_ground = true;
    return r;
  }();
  return row;
}

const species::SpeciesRows& AlloMoveRows() {
  static const species::SpeciesRows row = SwimmerPlayerRows(AlloRows(), &AlloMoveBends(), false);
  return row;
}

const species::HarnessRow& AlloMoveHarness() {
  static const species::HarnessRow row = [] {
    species::HarnessRow h = SwimmerHarness(0.3f, 0.3f, species::HarnessRow::SwimForm::Level);
    h.unstuck_guard = true;
    return h;
  }();
  return row;
}
