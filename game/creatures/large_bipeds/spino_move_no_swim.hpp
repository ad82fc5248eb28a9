#pragma once
// The walking Spinosaurus driven by the player, `SpinoMove_NoSwim`: the AI class's chain, voice and
// bends under the "Spino|" prefix on the older form of the player harness (body-relative pushes in
// every state but the rest states, the body turned in the physics step, fixed camera gains).

#include "game/creatures/large_bipeds/player_harness.hpp"
#include "game/creatures/large_bipeds/spino_no_swim.hpp"

// The AI row without its pushes, with the terrain guard and the AI's head turn (65).
const species::SpeciesRows& SpinoMoveNoSwimRows();
const species::HarnessRow& SpinoMoveNoSwimHarness();

ZEVO_SPECIES_PLAYER_CLASS(SpinoMove_NoSwim, SpinoMoveNoSwimRows, SpinoMoveNoSwimHarness, ZEVO_SPINO_NOSWIM_FIELDS)
