#include "game/creatures/armoured_quadrupeds/four_legged_walker.hpp"

species::SpeciesRows species::FourLeggedWalkerRows(std::string_view prefix, float feetOffsetPerSize) {
  SpeciesRows r;
  r.prefix = prefix;
  r.ik = Creature::IkType::Quad;
  r.medium = {4.0f, 1.0f, 1.0f};
  r.limbs = {"Right_Hips", "Right_Leg",  "Right_Foot", "Left_Hips", "Left_Leg",  "Left_Foot",
             "Right_Arm0", "Right_Arm1", "Right_Hand", "Left_Arm0", "Left_Arm1", "Left_Hand"};
  r.FeetOffset = feetOffsetPerSize;
  r.head_bone = "Head";
  r.hits = {"Hit_jaw", "Hit_head", "Hit_tail"};
  return r;
}

const std::vector<species::ChainRow>& species::TwoSetDeathRows() {
  static const std::vector<ChainRow> rows = {
      {{{"Die1", Window::Any, 0, 0, kNoFlag, {{{"Growl", 2}, {"Die", 12}}}}},
       Push::Zero,
       0.0f,
       kOnReset,
       kSoundsUnlessDead},
      {{{"Die2", Window::Any, 0, 0, kNoFlag, {{{"Growl", 2}, {"Die", 10}}}}},
       Push::Zero,
       0.0f,
       kOnReset,
       kSoundsUnlessDead},
  };
  return rows;
}

const species::ChainRow& species::TwoSetGetUpRow() {
  static const ChainRow row{
      {{{"Die1- Die2-", Window::Any, 0, 0, kNoFlag, {{{"Growl", 3}}}}}}, Push::None, 0.0f, kNoFlag, kClearDeadAfter};
  return row;
}
