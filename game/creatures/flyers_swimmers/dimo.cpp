#include "game/creatures/flyers_swimmers/dimo.hpp"

namespace {

const species::FlyerEvents& events() {
  static const species::FlyerEvents e{{{{"Atk", 2}, {"Sniff", 5}}}, {"Atk", 2}, {{{"Atk", 3}, {"Bite", 8}}}, {{{"Atk", 2}}}, {"Bite", 0}};
  return e;
}

const std::vector<species::ChainRow>& chain(bool player) {
  static const std::vector<species::ChainRow> ai =
      species::FlyerChain(10.0f, 40.0f, 5.0f, 8.0f, events(), false);
  static const std::vector<species::ChainRow> pl =
      species::FlyerChain(10.0f, 40.0f, 5.0f, 8.0f, events(), true);
  return player ? pl : ai;
}

const std::vector<species::SoundRow>& sounds(bool player) {
  static const std::vector<species::SoundRow> ai = species::FlyerSounds(DimoVoice(), false);
  static const std::vector<species::SoundRow> pl = species::FlyerSounds(DimoVoice(), true);
  return player ? pl : ai;
}

const species::FlyerPlayerMember& player_member() {
  static const species::FlyerPlayerMember p{.roll_factor = -2.0f, .hover_forward = 150.0f, .hover_other = 100.0f};
  return p;
}

}  // namespace

const species::FlyerVoice& DimoVoice() {
  static const species::FlyerVoice v{.voice = {"Dimo1", "Dimo2", "Dimo3"},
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
                                     .growl = {"Growl", 0, 1.5f, 1.75f, species::ClipPick::Random, {{{"Dimo1", 0.5f, 0.5f}, {"Dimo3", 0.5f, 0.5f}}}, false, true}};
  return v;
}

const species::FlyerMember& DimoMember() {
  static const species::FlyerMember m{.flight_base = 100.0f, .flight_gain = 50.0f, .die2_stops = false, .wind = false, .fall_clip = "Dimo2", .upper_wing_roll = true, .outer_wing_twist = false, .outer_wing_roll_div = 3.0f, .hand_roll_div = 2.0f,
                                      .neck = {"Neck0", "Neck1", "Neck2", "Neck3"},
                                      .tail = {"Tail0", "Tail1", "Tail2", "Tail3", "Tail4", "Tail5"}};
  return m;
}

const species::SpeciesRows& DimoRows() {
  static const species::SpeciesRows r = species::FlyerRows("Dimo|", 64.0f, &chain(false), &sounds(false), DimoVoice());
  return r;
}

const species::SpeciesRows& DimoMoveRows() {
  static const species::SpeciesRows r = species::FlyerMoveRows(DimoRows(), 30.0f, &chain(true), &sounds(true));
  return r;
}

species::FlyerClassRows DimoClassRows() { return {&DimoRows(), &DimoMember()}; }

species::FlyerClassRows DimoMoveClassRows() { return {&DimoMoveRows(), &DimoMember(), &player_member()}; }

const species::HarnessRow& DimoMoveHarness() {
  static const species::HarnessRow h = species::FlyerHarness(1.0f);
  return h;
}
