/*
 * Holds one flyer's whole description in a single static table, built on first use, from which the
 * AI class, the player class and the harness accessors all read. A change to a value here can
 * therefore affect both forms.
 */
#include "game/creatures/flyers_swimmers/dimo.hpp"

// Values without a field name are matched by position, so their order must follow the struct's.
// The named ones must also keep declaration order, or the code does not compile.
const species::FlyerSpecies& DimoSpecies() {
  static const species::FlyerSpecies s{
      "Dimo|",
      64.0f,
      30.0f,
      {10.0f, 40.0f, 5.0f, 8.0f},
      {{{{"Atk", 2}, {"Sniff", 5}}}, {"Atk", 2}, {{{"Atk", 3}, {"Bite", 8}}}, {{{"Atk", 2}}}, {"Bite", 0}},
      {.voice = {"Dimo1", "Dimo2", "Dimo3"},
       .step = "Smallstep",
       .splash = "Smallsplash",
       .die_water = "Medsplash",
       .die_land = "Medstep",
       .die_volume = 0.5f,
       .die_lo = 0.8f,
       .die_hi = 1.0f,
       .bite = "Bite",
       .bite_volume = 0.5f,
       .repose_lo = 3.0f,
       .repose_hi = 3.25f,
       .food_lo = 3.0f,
       .food_hi = 3.25f,
       .atk_lo = 1.0f,
       .atk_hi = 1.75f,
       .atk = {"Dimo1", "Dimo2"},
       .growl = {"Growl", 0, 1.5f, 1.75f, species::ClipPick::Random, {{{"Dimo1", 0.5f, 0.5f}, {"Dimo3", 0.5f, 0.5f}}}, false, true}},
      {.flight_base = 100.0f, .flight_gain = 50.0f, .die2_stops = false, .wind = false, .fall_clip = "Dimo2", .upper_wing_roll = true, .outer_wing_twist = false, .outer_wing_roll_div = 3.0f, .hand_roll_div = 2.0f,
       .neck = {"Neck0", "Neck1", "Neck2", "Neck3"},
       .tail = {"Tail0", "Tail1", "Tail2", "Tail3", "Tail4", "Tail5"}},
      {.roll_factor = -2.0f, .hover_forward = 150.0f, .hover_other = 100.0f},
      1.0f};
  return s;
}

species::FlyerClassRows DimoClassRows() { return DimoSpecies().AiClass(); }
species::FlyerClassRows DimoMoveClassRows() { return DimoSpecies().PlayerClass(); }
// Returns a reference reached through the static table, so it stays valid after the call.
const species::HarnessRow& DimoMoveHarness() { return DimoSpecies().harness; }
