#include "game/creatures/flyers_swimmers/ptera.hpp"

namespace {

const species::FlyerEvents& events() {
  static const species::FlyerEvents e{{{{"Atk", 3}, {"Sniff", 5}}}, {"Atk", 2}, {{{"Atk", 3}, {"Bite", 8}}}, {{{"Atk", 2}}}, {"Bite", 0}};
  return e;
}

const std::vector<species::ChainRow>& chain(bool player) {
  static const std::vector<species::ChainRow> ai =
      species::FlyerChain(10.0f, 100.0f, 5.0f, 8.0f, events(), false);
  static const std::vector<species::ChainRow> pl =
      species::FlyerChain(10.0f, 100.0f, 5.0f, 8.0f, events(), true);
  return player ? pl : ai;
}

const std::vector<species::SoundRow>& sounds(bool player) {
  static const std::vector<species::SoundRow> ai = species::FlyerSounds(PteraVoice(), false);
  static const std::vector<species::SoundRow> pl = species::FlyerSounds(PteraVoice(), true);
  return player ? pl : ai;
}

const species::FlyerPlayerMember& player_member() {
  static const species::FlyerPlayerMember p{.roll_factor = -10.0f, .hover_forward = 250.0f, .hover_other = 200.0f};
  return p;
}

}  // namespace

const species::FlyerVoice& PteraVoice() {
  static const species::FlyerVoice v{.voice = {"Ptera1", "Ptera2", "Ptera3"},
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
                                     .growl = {"Growl", 0, 1.0f, 1.25f, species::ClipPick::Random, {{{"Ptera2"}}}}};
  return v;
}

const species::FlyerMember& PteraMember() {
  static const species::FlyerMember m{.flight_base = 200.0f, .flight_gain = 100.0f, .die2_stops = true, .wind = true, .fall_clip = "Ptera2", .upper_wing_roll = true, .outer_wing_twist = false, .outer_wing_roll_div = 2.0f, .hand_roll_div = 1.0f,
                                      .neck = {"Neck0", "Neck1", "Neck2", "Neck3", "Neck4", "Neck5", "Neck6"},
                                      .tail = {}};
  return m;
}

const species::SpeciesRows& PteraRows() {
  static const species::SpeciesRows r = species::FlyerRows("Ptera|", 32.0f, &chain(false), &sounds(false), PteraVoice());
  return r;
}

const species::SpeciesRows& PteraMoveRows() {
  static const species::SpeciesRows r = species::FlyerMoveRows(PteraRows(), 32.0f, &chain(true), &sounds(true));
  return r;
}

species::FlyerClassRows PteraClassRows() { return {&PteraRows(), &PteraMember()}; }

species::FlyerClassRows PteraMoveClassRows() { return {&PteraMoveRows(), &PteraMember(), &player_member()}; }

const species::HarnessRow& PteraMoveHarness() {
  static const species::HarnessRow h = species::FlyerHarness(1.0f);
  return h;
}
