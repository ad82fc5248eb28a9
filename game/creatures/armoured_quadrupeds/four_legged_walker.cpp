/*
 * Supplies the common base that four-legged species build on: starting rows, shared state rows,
 * bend turns and the player's harness. The fixed row tables are static and returned by const
 * reference, while the functions that take arguments return fresh values. A species copies the
 * shared rows into its own chain through JoinedChain, so adding to that chain never alters the
 * shared tables.
 */
#include "game/creatures/armoured_quadrupeds/four_legged_walker.hpp"

using species::Angle;
using species::Push;
using species::Window;

species::SpeciesRows species::FourLeggedWalkerRows(std::string_view prefix, float feetOffsetPerSize) {
  SpeciesRows r;
  r.prefix = prefix;
  r.ik = Creature::IkType::Quad;
  r.medium = {4.0f, 1.0f, 1.0f};
  // Three bones per limb, from the top joint down, with the right limb before the left in each
  // pair. The entries carry no labels, so their place in the list is their only meaning.
  r.limbs = {"Right_Hips", "Right_Leg",  "Right_Foot", "Left_Hips", "Left_Leg",  "Left_Foot",
             "Right_Arm0", "Right_Arm1", "Right_Hand", "Left_Arm0", "Left_Arm1", "Left_Hand"};
  r.FeetOffset = feetOffsetPerSize;
  r.head_bone = "Head";
  r.hits = {"Hit_jaw", "Hit_head", "Hit_tail"};
  return r;
}

std::vector<species::ChainRow> species::JoinedChain(std::initializer_list<std::vector<ChainRow>> parts) {
  std::vector<ChainRow> out;
  // Rows are copied part by part and keep their order, which matters when two rows name the same
  // state. An empty part adds nothing, and duplicates are kept.
  for (const std::vector<ChainRow>& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const std::vector<species::ChainRow>& species::TwoSetStandingAndDeathRows() {
  static const std::vector<ChainRow> rows = {
      {{{"Idle1A Idle2A"}}, Push::Zero, 0.0f},
      {{{"Die1", Window::Any, 0, 0, kNoFlag, {{{"Growl", 2}, {"Die", 12}}}}}, Push::Zero, 0.0f, kOnReset, kSoundsUnlessDead},
      {{{"Die2", Window::Any, 0, 0, kNoFlag, {{{"Growl", 2}, {"Die", 10}}}}}, Push::Zero, 0.0f, kOnReset, kSoundsUnlessDead},
  };
  return rows;
}

const std::vector<species::ChainRow>& species::TwoSetGettingUpRows() {
  static const std::vector<ChainRow> rows = {
      {{{"Die1- Die2-", Window::Any, 0, 0, kNoFlag, {{{"Growl", 3}}}}}, Push::None, 0.0f, kNoFlag, kClearDeadAfter},
  };
  return rows;
}

const std::vector<species::ChainRow>& species::FourLeggedEatingRows() {
  // EatB chews four times, at 1, 4, 8 and 12, against once at 10 for EatA; EatC and the sitting
  // states name no sound.
  static const std::vector<ChainRow> rows = {
      {{{"EatA", Window::Any, 0, 0, kNoFlag, {{{"Chew", 10}}}}}},
      {{{"EatB", Window::Any, 0, 0, kNoFlag, {{{"Chew", 1}, {"Chew", 4}, {"Chew", 8}, {"Chew", 12}}}}}},
      {{{"EatC"}}, Push::None, 0.0f, kOnReset},
      {{{"ToSit SitIdle"}}, Push::None, 0.0f, kIsConstrained},
      {{{"Sleep", Window::Any, 0, 0, kNoFlag, {{{"Repose", 2}}}}}, Push::None, 0.0f, kOnReset | kIsConstrained},
  };
  return rows;
}

std::vector<species::BendTurn> species::FourLeggedWalkerBends(std::initializer_list<BendTurn> tail,
                                                              std::initializer_list<BendTurn> beforeLegs) {
  // The turns are appended in the order they are to be applied. Head appears twice: first with the
  // neck to follow the look angles, then at the very end for the recoil. With nine tail turns and
  // nothing before the legs the list has 5 + 5 + 9 + 3 + 1 + 1 = 24 entries.
  std::vector<BendTurn> v;
  for (std::string_view b : {"Spine0", "Spine1", "Spine2", "Spine3", "Spine4"})
    v.push_back({b, 0, true, {}, {}, {}, {Angle::SpineX, 1.0f}});
  for (std::string_view b : {"Neck0", "Neck1", "Neck2", "Neck3", "Head"})
    v.push_back({b, 0, true, {}, {Angle::HeadY, 1.0f}, {Angle::NeckTwist, -1.0f}, {Angle::HeadX, 1.0f}});
  v.insert(v.end(), tail.begin(), tail.end());
  v.insert(v.end(), beforeLegs.begin(), beforeLegs.end());
  for (std::string_view b : {"Right_Hips", "Left_Hips", "Right_Arm0"}) v.push_back({b, 0, true, {}, {Angle::Roll, -1.0f}});
  v.push_back({"Left_Arm1", 0, true, {}, {}, {Angle::Roll, 1.0f}});
  v.push_back({"Head", 1, true, {}, {Angle::LastHit, -1.0f}, {}, {}, true});
  return v;
}

species::HarnessRow species::FourLeggedHarness(std::string_view locomotion, std::string_view run, CameraGate gate,
                                               float slow, bool fillsSource) {
  // The row is filled by position and `slow` goes into three of its places: 0.3 gives 0.3, 0.3,
  // 0.5, 0.3 after the gate. The 0.5 between them is fixed and does not follow the argument.
  return {locomotion, run, 0.2f, gate, slow, slow, 0.5f, slow, fillsSource};
}
