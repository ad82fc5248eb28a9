/*
 * Derives the player's row from the walking AI's finished row and sets up its harness, each once
 * on first call.
 */
#include "game/creatures/large_bipeds/spino_move_no_swim.hpp"

const species::SpeciesRows& SpinoMoveNoSwimRows() {
  static const species::SpeciesRows row = species::PlayerRowsOf(SpinoNoSwimRows());
  return row;
}

const species::HarnessRow& SpinoMoveNoSwimHarness() {
  static const species::HarnessRow row = [] {
    // Settings not assigned below keep the defaults of HarnessRow.
    species::HarnessRow h;
    h.off_ground = 1.0f / 5.0f;
    h.backward = 0.5f;
    h.backward_run = 0.5f;
    h.forward_slow = 0.5f;
    h.fills_source = true;
    h.older = true;
    h.rest = "ToSleep2 ToSleep1 Sleep ToIdle2A EatA EatB EatC Idle1B Idle2C";
    return h;
  }();
  return row;
}
