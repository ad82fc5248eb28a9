/*
 * Builds the sound, AI, player and harness rows that the rearing families start from. BaseSounds
 * gives the common sounds, to which a family adds VoiceRow entries. Rows fills an AI row from the
 * four-legged walker's, and MoveRows turns a finished AI row into the player's.
 */
#include "game/creatures/rearing_quadrupeds/rearing_quad.hpp"

#include <cstddef>

namespace sp = species;

std::vector<sp::SoundRow> rearing::BaseSounds(std::string_view surface_step, std::string_view ground_step,
                                              float hit_volume, std::initializer_list<std::string_view> growl) {
  // Slots beyond the given names stay empty. The list may hold at most kMaxClipsPerSound names, as
  // the loop fills the array by position.
  std::array<sp::ClipChoice, sp::kMaxClipsPerSound> voice{};
  std::size_t i = 0;
  for (std::string_view v : growl) voice[i++] = {v};
  sp::SoundRow growl_row{"Growl", 0, 1.0f, 1.25f, sp::ClipPick::Random, voice};
  growl_row.draw_first = true;
  // The clips' order carries meaning, since the pick chooses by position: water first, then the
  // surface clip, then the ground clip for "Step", and splash before land for "Hit" and "Die".
  // Reordering them would change which ground plays which clip.
  return {
      {"Step",
       1,
       0.75f,
       1.25f,
       sp::ClipPick::StepMedium,
       {{{"Waterflush", 0.25f, 0.5f}, {surface_step, 0.25f, 0.5f}, {ground_step, 0.25f, 0.5f}}}},
      {"Hit",
       1,
       1.0f,
       1.25f,
       sp::ClipPick::WaterOrLand,
       {{{"Largesplash", hit_volume, hit_volume}, {"Largestep", hit_volume, hit_volume}}}},
      growl_row,
      {"Die", 1, 1.0f, 1.25f, sp::ClipPick::WaterOrLand, {{{"Largesplash"}, {"Largestep"}}}, true},
  };
}

sp::SoundRow rearing::VoiceRow(std::string_view event, std::string_view clip, float volume, Pitch pitch) {
  return {event, 0, pitch.lo, pitch.hi, sp::ClipPick::Random, {{{clip, volume, volume}}}};
}

sp::SpeciesRows rearing::Rows(std::string_view prefix, float feetOffsetPerSize, std::array<int, 7> behaviour,
                              float maxX, float t, const std::vector<sp::ChainRow>* chain,
                              const std::vector<sp::SoundRow>* sounds, const std::vector<sp::BendTurn>* bends,
                              std::vector<std::string_view> pain) {
  // The walker's row comes first because the assignments below overwrite its defaults.
  sp::SpeciesRows r = sp::FourLeggedWalkerRows(prefix, feetOffsetPerSize);
  r.behaviour = behaviour;
  r.rise = 4;
  r.head = {maxX, 0.0f, true, t};
  r.chain = chain;
  r.sounds = sounds;
  r.bends = bends;
  r.pain = std::move(pain);
  r.clears_attack = false;
  r.dead_attack = false;
  r.roll_gain = 10.0f;
  r.roll_limit = 20.0f;
  r.roll_rate = 0.1f;
  return r;
}

sp::SpeciesRows rearing::MoveRows(const sp::SpeciesRows& ai, float maxX, sp::SourceFill fill, bool terrain_guard) {
  // These three fields are set after the derivation, so the arguments win over what PlayerRowsOf
  // chose.
  sp::SpeciesRows r = sp::PlayerRowsOf(ai);
  r.head.maxX = maxX;
  r.source_fill = fill;
  r.prevent_tunneling = terrain_guard;
  return r;
}

sp::HarnessRow rearing::Harness(std::string_view locomotion, sp::CameraGate gate, float slow, float off_ground) {
  // The values are positional and `slow` fills three fields, so a new field in the middle of
  // HarnessRow would shift them.
  return {locomotion, "Run RunGrowl", off_ground, gate, slow, slow, 0.5f, slow};
}
