/*
 * Holds the one static table of this flyer's tuning, clips and bones, from which the AI, player
 * and harness rows are taken. It is built on the first call, and later calls return the same
 * object.
 */
#include "game/creatures/flyers_swimmers/quet.hpp"

// The wing flags make this flyer's own motion: upper_wing_roll is off and outer_wing_twist on. The
// class's own clip list has no Bite, so the bite sound names Bigstep at volume 0.25.
const species::FlyerSpecies& QuetSpecies() {
  static const species::FlyerSpecies s{
      "Quet|",
      32.0f,
      32.0f,
      {20.0f, 100.0f, 10.0f, 16.0f},
      {{{{"Atk", 2}, {"Sniff", 5}}}, {"Atk", 3}, {{{"Atk", 3}, {"Bite", 7}}}, {{{"Atk", 2}, {"Bite", 5}, {"Bite", 8}, {"Bite", 10}}}, {"Step", 0}},
      {.voice = {"Quet1", "Quet2", "Quet3"},
       .step = "Medstep",
       .splash = "Medsplash",
       .die_water = "Largesplash",
       .die_land = "Bigstep",
       .die_volume = 1.0f,
       .die_lo = 1.0f,
       .die_hi = 1.25f,
       .bite = "Bigstep",
       .bite_volume = 0.25f,
       .repose_lo = 1.0f,
       .repose_hi = 1.25f,
       .food_lo = 1.0f,
       .food_hi = 1.25f,
       .atk_lo = 1.0f,
       .atk_hi = 1.25f,
       .atk = {"Quet1", "Quet3"},
       .growl = {"Growl", 0, 1.0f, 1.25f, species::ClipPick::Random, {{{"Quet2"}}}}},
      {.flight_base = 200.0f, .flight_gain = 100.0f, .die2_stops = true, .wind = true, .fall_clip = "Quet2", .upper_wing_roll = false, .outer_wing_twist = true, .outer_wing_roll_div = 2.0f, .hand_roll_div = 1.0f,
       .neck = {"Neck0", "Neck1", "Neck2", "Neck3", "Neck4", "Neck5", "Neck6"},
       .tail = {}},
      {.roll_factor = -10.0f, .hover_forward = 250.0f, .hover_other = 250.0f},
      0.6f};
  return s;
}

species::FlyerClassRows QuetClassRows() { return QuetSpecies().AiClass(); }
species::FlyerClassRows QuetMoveClassRows() { return QuetSpecies().PlayerClass(); }
// A reference into the static table, so it stays valid after the call; the class rows are returned
// by value.
const species::HarnessRow& QuetMoveHarness() { return QuetSpecies().harness; }
