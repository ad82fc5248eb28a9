/*
 * Builds the tables of one large biped from the Tyrannosaurus's chain, sounds and clip prefix,
 * replacing the parts that differ. Each table is a function-local static, filled on the first call
 * and returned by reference, so the pointers GiganoRows stores stay valid after it returns.
 * GiganoMoveRows starts from GiganoRows and then sets the player's own values.
 */
#include "game/creatures/large_bipeds/gigano.hpp"

#include <string>

#include "game/creatures/large_bipeds/rex.hpp"

using species::Angle;
using species::BendTurn;

const std::vector<species::ChainRow>& GiganoChain() {
  static const std::vector<species::ChainRow> rows = TheropodChainPushes(RexChain(), 10.0f, 25.0f, 10.0f, 5.0f);
  return rows;
}

const std::vector<BendTurn>& GiganoBends() {
  // Static storage keeps these strings alive for the string views handed to AddTailTurns.
  static const std::vector<std::string> tails = [] {
    std::vector<std::string> v;
    for (int i = 1; i <= 20; ++i) v.push_back("Tail" + std::to_string(i));
    return v;
  }();
  static const std::vector<BendTurn> turns = [] {
    std::vector<BendTurn> v;
    const engine::Vec3 up{0, 1, 0}, right{1, 0, 0};
    AddHeadTurns(v, {"Spine0", "Spine1", "Spine2", "Spine3", "Neck0", "Neck1", "Neck2", "Head"}, up, -1.0f, right,
                 -1.0f);
    AddTailTurns(v, std::vector<std::string_view>(tails.begin(), tails.end()), up, 1.0f);
    // The signs differ between the hips, so one roll turns them in opposite senses.
    v.push_back({"Right_Hips", 0, true, {}, {}, {}, {Angle::Roll, -1.0f}});
    v.push_back({"Left_Hips", 0, true, {}, {}, {}, {Angle::Roll, 1.0f}});
    v.push_back({"Head", 1, true, {}, {Angle::LastHit, 1.0f}, {}, {}, true});
    return v;
  }();
  return turns;
}

const species::SpeciesRows& GiganoRows() {
  static const species::SpeciesRows row = [] {
    species::SpeciesRows r = TheropodRows("Rex|", &RexSounds(), {"Rex2", "Rex3", "Rex4"});
    r.chain = &GiganoChain();
    r.bends = &GiganoBends();
    r.leg_rig = Creature::LegRig::Giganotosaurus;
    return r;
  }();
  return row;
}

const species::SpeciesRows& GiganoMoveRows() {
  static const species::SpeciesRows row = [] {
    species::SpeciesRows r = species::PlayerRowsOf(GiganoRows());
    r.head.maxX = 35.0f;
    r.prevent_tunneling = false;
    r.withers = {2, 0};
    return r;
  }();
  return row;
}

const species::HarnessRow& GiganoMoveHarness() {
  // Gate B also accepts a stick pulled straight back: at (0, -1) the smaller axis is below -0.5,
  // so a run keeps its full push.
  static const species::HarnessRow row{species::kWalkerStates, "Run RunGrowl", 0.2f, species::CameraGate::B, 0.3f,
                                       0.3f, 0.5f, 0.3f, false};
  return row;
}
