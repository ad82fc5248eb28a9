/*
 * Lays the species' clips over the shared theropod sounds, then hands that table to the row
 * builder by address, which holds because the table is a static that is never rebuilt.
 */
#include "game/creatures/large_bipeds/spino_no_swim.hpp"

const std::vector<species::SoundRow>& SpinoNoSwimSounds() {
  static const std::vector<species::SoundRow> rows = TheropodSounds({
      {"Growl", {{{"Spino1"}, {"Spino2"}}}},
      {"Atk", {{{"Spino3", 0.5f, 0.5f}, {"Spino4", 0.5f, 0.5f}}}},
      {"Food", {{{"Swallow", 0.1f, 0.1f}}}},
  });
  return rows;
}

const species::SpeciesRows& SpinoNoSwimRows() {
  static const species::SpeciesRows row =
      TheropodRows("Spino|", &SpinoNoSwimSounds(), {"Spino1", "Spino2", "Spino3", "Spino4"});
  return row;
}
