/*
 * Fills one static table with this flyer's tuning, clip names and bone names and derives every row
 * it hands out from it. The AI rows, the player rows and the harness row share that source, so a
 * value changed in the table reaches both classes.
 */
#include "game/creatures/flyers_swimmers/ptera.hpp"

// The outer list is positional, so its parts must keep the order of the members of FlyerSpecies;
// the named fields inside must follow their declaration order too.
const species::FlyerSpecies& PteraSpecies() {
  static const species::FlyerSpecies s{
      "Ptera|",
      32.0f,
      32.0f,
      {10.0f, 100.0f, 5.0f, 8.0f},
      {{{{"Atk", 3}, {"Sniff", 5}}}, {"Atk", 2}, {{{"Atk", 3}, {"Bite", 8}}}, {{{"Atk", 2}}}, {"Bite", 0}},
      {.voice = {"Ptera1", "Ptera2", "Ptera3"},
       .step = "Smallstep",
       .splash = "Smallsplash",
       .die_water = "Largesplash",
       .die_land = "Bigstep",
       .die_volume = 1.0f,
       .die_lo = 0.8f,
       .die_hi = 1.0f,
       .bite = "Bite",
       .bite_volume = 0.5f,
       .repose_lo = 3.0f,
       .repose_hi = 3.25f,
       .food_lo = 3.0f,
       .food_hi = 3.25f,
       .atk_lo = 1.5f,
       .atk_hi = 1.75f,
       .atk = {"Ptera1", "Ptera3"},
       .growl = {"Growl", 0, 1.0f, 1.25f, species::ClipPick::Random, {{{"Ptera2"}}}}},
      {.flight_base = 200.0f, .flight_gain = 100.0f, .die2_stops = true, .wind = true, .fall_clip = "Ptera2", .upper_wing_roll = true, .outer_wing_twist = false, .outer_wing_roll_div = 2.0f, .hand_roll_div = 1.0f,
       .neck = {"Neck0", "Neck1", "Neck2", "Neck3", "Neck4", "Neck5", "Neck6"},
       .tail = {}},
      {.roll_factor = -10.0f, .hover_forward = 250.0f, .hover_other = 200.0f},
      1.0f};
  return s;
}

species::FlyerClassRows PteraClassRows() { return PteraSpecies().AiClass(); }
species::FlyerClassRows PteraMoveClassRows() { return PteraSpecies().PlayerClass(); }
const species::HarnessRow& PteraMoveHarness() { return PteraSpecies().harness; }
