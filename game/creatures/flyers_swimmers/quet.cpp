#include "game/creatures/flyers_swimmers/quet.hpp"

namespace {

const species::FlyerEvents& events() {
  static const species::FlyerEvents e{{{{"Atk", 2}, {"Sniff", 5}}}, {"Atk", 3}, {{{"Atk", 3}, {"Bite", 7}}}, {{{"Atk", 2}, {"Bite", 5}, {"Bite", 8}, {"Bite", 10}}}, {"Step", 0}};
  return e;
}

const std::vector<species::ChainRow>& chain(bool player) {
  static const std::vector<species::ChainRow> ai =
      species::FlyerChain(20.0f, 100.0f, 10.0f, 16.0f, events(), false);
  static const std::vector<species::ChainRow> pl =
      species::FlyerChain(20.0f, 100.0f, 10.0f, 16.0f, events(), true);
  return player ? pl : ai;
}

const std::vector<species::SoundRow>& sounds(bool player) {
  static const std::vector<species::SoundRow> ai = species::FlyerSounds(QuetVoice(), false);
  static const std::vector<species::SoundRow> pl = species::FlyerSounds(QuetVoice(), true);
  return player ? pl : ai;
}

const species::FlyerPlayerMember& player_member() {
  static const species::FlyerPlayerMember p{.roll_factor = -10.0f, .hover_forward = 250.0f, .hover_other = 250.0f};
  return p;
}

}  // namespace

const species::FlyerVoice& QuetVoice() {
  static const species::FlyerVoice v{.voice = {"Quet1", "Quet2", "Quet3"},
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
                                     .growl = {"Growl", 0, 1.0f, 1.25f, species::ClipPick::Random, {{{"Quet2"}}}}};
  return v;
}

const species::FlyerMember& QuetMember() {
  static const species::FlyerMember m{.flight_base = 200.0f, .flight_gain = 100.0f, .die2_stops = true, .wind = true, .fall_clip = "Quet2", .upper_wing_roll = false, .outer_wing_twist = true, .outer_wing_roll_div = 2.0f, .hand_roll_div = 1.0f,
                                      .neck = {"Neck0", "Neck1", "Neck2", "Neck3", "Neck4", "Neck5", "Neck6"},
                                      .tail = {}};
  return m;
}

const species::SpeciesRows& QuetRows() {
  static const species::SpeciesRows r = species::FlyerRows("Quet|", 32.0f, &chain(false), &sounds(false), QuetVoice());
  return r;
}

const species::SpeciesRows& QuetMoveRows() {
  static const species::SpeciesRows r = species::FlyerMoveRows(QuetRows(), 32.0f, &chain(true), &sounds(true));
  return r;
}

species::FlyerClassRows QuetClassRows() { return {&QuetRows(), &QuetMember()}; }

species::FlyerClassRows QuetMoveClassRows() { return {&QuetMoveRows(), &QuetMember(), &player_member()}; }

const species::HarnessRow& QuetMoveHarness() {
  static const species::HarnessRow h = species::FlyerHarness(0.6f);
  return h;
}
