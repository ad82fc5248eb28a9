#include "game/creatures/large_bipeds/spino_no_swim.hpp"

#include "game/creatures/large_bipeds/carn.hpp"

using species::ClipPick;
using species::SoundRow;

const std::vector<SoundRow>& SpinoNoSwimSounds() {
  static const std::vector<SoundRow> rows = {
      {"Growl", 0, 1.0f, 1.25f, ClipPick::Random, {{{"Spino1"}, {"Spino2"}}}},
      {"Bite", 1, 0.5f, 0.75f, ClipPick::Random, {{{"Bite", 2.0f, 2.0f}}}},
      {"Repose", 0, 0.75f, 1.25f, ClipPick::Random, {{{"Idlecarn", 0.25f, 0.25f}}}},
      {"Die", 1, 1.0f, 1.25f, ClipPick::WaterOrLand, {{{"Largesplash"}, {"Largestep"}}}, true},
      {"Step", 1, 0.75f, 1.25f, ClipPick::StepMedium,
       {{{"Waterflush", 0.25f, 0.5f}, {"Largesplash", 0.25f, 0.5f}, {"Bigstep", 0.25f, 0.5f}}}},
      {"Atk", 0, 0.75f, 1.75f, ClipPick::Random, {{{"Spino3", 0.5f, 0.5f}, {"Spino4", 0.5f, 0.5f}}}},
      {"Sniff", 0, 1.0f, 1.25f, ClipPick::Random, {{{"Sniff1", 0.5f, 0.5f}}}},
      {"Food", 0, 1.0f, 1.25f, ClipPick::Random, {{{"Swallow", 0.1f, 0.1f}}}},
  };
  return rows;
}

const species::SpeciesRows& SpinoNoSwimRows() {
  static const species::SpeciesRows row = [] {
    species::SpeciesRows r = CarnRows();
    r.prefix = "Spino|";
    r.sounds = &SpinoNoSwimSounds();
    r.pain = {"Spino1", "Spino2", "Spino3", "Spino4"};
    return r;
  }();
  return row;
}
