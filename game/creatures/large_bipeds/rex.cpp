#include "game/creatures/large_bipeds/rex.hpp"

#include "game/creatures/large_bipeds/carn.hpp"

using species::ClipPick;
using species::SoundRow;

const std::vector<species::ChainRow>& RexChain() {
  static const std::vector<species::ChainRow> rows = [] {
    std::vector<species::ChainRow> r = TheropodWalkerChain();
    // Rows 15 to 20 of the walker chain: the sniffing, growling and biting idles.
    for (std::size_t i = 14; i < 20; ++i) r[i].flags |= species::kZeroTurn;
    return r;
  }();
  return rows;
}

const std::vector<SoundRow>& RexSounds() {
  static const std::vector<SoundRow> rows = {
      {"Growl", 0, 1.0f, 1.25f, ClipPick::Random, {{{"Rex1"}, {"Rex2"}, {"Rex5"}}}},
      {"Bite", 1, 0.5f, 0.75f, ClipPick::Random, {{{"Bite", 2.0f, 2.0f}}}},
      {"Repose", 0, 0.75f, 1.25f, ClipPick::Random, {{{"Idlecarn", 0.25f, 0.25f}}}},
      {"Die", 1, 1.0f, 1.25f, ClipPick::WaterOrLand, {{{"Largesplash"}, {"Largestep"}}}, true},
      {"Step", 1, 0.75f, 1.25f, ClipPick::StepMedium,
       {{{"Waterflush", 0.25f, 0.5f}, {"Largesplash", 0.25f, 0.5f}, {"Bigstep", 0.25f, 0.5f}}}},
      {"Atk", 0, 0.75f, 1.75f, ClipPick::Random, {{{"Rex3", 0.5f, 0.5f}, {"Rex4", 0.5f, 0.5f}}}},
      {"Sniff", 0, 1.0f, 1.25f, ClipPick::Random, {{{"Sniff1", 0.5f, 0.5f}}}},
      {"Food", 0, 1.0f, 1.25f, ClipPick::Random, {{{"Swallow", 0.5f, 0.5f}}}},
  };
  return rows;
}

const species::SpeciesRows& RexRows() {
  static const species::SpeciesRows row = [] {
    species::SpeciesRows r = CarnRows();
    r.prefix = "Rex|";
    r.chain = &RexChain();
    r.sounds = &RexSounds();
    r.pain = {"Rex2", "Rex3", "Rex4"};
    return r;
  }();
  return row;
}

const species::SpeciesRows& RexMoveRows() {
  static const species::SpeciesRows row = [] {
    species::SpeciesRows r = RexRows();
    r.head = {35.0f, 0.0f, true, 0.5f};
    r.ai_pushes = false;
    r.prevent_tunneling = true;
    return r;
  }();
  return row;
}

const species::HarnessRow& RexMoveHarness() {
  static const species::HarnessRow row{species::kWalkerStates, "Run RunGrowl", 0.2f, species::CameraGate::C, 0.5f,
                                       0.5f, 0.5f, 0.5f, false};
  return row;
}
