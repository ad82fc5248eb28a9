#include "game/creatures/large_bipeds/bary.hpp"

#include "game/creatures/large_bipeds/carn.hpp"

using species::ClipPick;
using species::SoundRow;

const std::vector<SoundRow>& BarySounds() {
  static const std::vector<SoundRow> rows = {
      {"Growl", 0, 1.0f, 1.25f, ClipPick::Random, {{{"Bary1"}, {"Bary2"}}}},
      {"Bite", 1, 0.5f, 0.75f, ClipPick::Random, {{{"Bite", 2.0f, 2.0f}}}},
      {"Repose", 0, 0.75f, 1.25f, ClipPick::Random, {{{"Idlecarn", 0.25f, 0.25f}}}},
      {"Die", 1, 1.0f, 1.25f, ClipPick::WaterOrLand, {{{"Largesplash"}, {"Largestep"}}}, true},
      {"Step", 1, 0.75f, 1.25f, ClipPick::StepMedium,
       {{{"Waterflush", 0.25f, 0.5f}, {"Largesplash", 0.25f, 0.5f}, {"Bigstep", 0.25f, 0.5f}}}},
      {"Atk", 0, 0.75f, 1.75f, ClipPick::Random, {{{"Bary3", 0.5f, 0.5f}, {"Bary4", 0.6f, 0.6f}}}},
      {"Sniff", 0, 1.0f, 1.25f, ClipPick::Random, {{{"Sniff1", 0.5f, 0.5f}}}},
      {"Food", 0, 1.0f, 1.25f, ClipPick::Random, {{{"Swallow", 0.5f, 0.5f}}}},
  };
  return rows;
}

const species::SpeciesRows& BaryRows() {
  static const species::SpeciesRows row = [] {
    species::SpeciesRows r = CarnRows();
    r.prefix = "Bary|";
    r.sounds = &BarySounds();
    r.pain = {"Bary1", "Bary2", "Bary3", "Bary4"};
    return r;
  }();
  return row;
}

const species::SpeciesRows& BaryMoveRows() {
  static const species::SpeciesRows row = [] {
    species::SpeciesRows r = BaryRows();
    r.head = {35.0f, 0.0f, true, 0.5f};
    r.ai_pushes = false;
    r.prevent_tunneling = true;
    return r;
  }();
  return row;
}

const species::HarnessRow& BaryMoveHarness() {
  static const species::HarnessRow row{species::kWalkerStates, "Run RunGrowl", 0.2f, species::CameraGate::A, 0.3f,
                                       0.3f, 0.5f, 0.3f, true};
  return row;
}
