#pragma once
// What the plant-eaters that walk on four legs or two share (Iguanodon, Parasaurolophus,
// Ouranosaurus, Olorotitan): the two-set chain with two ways of rearing up, the sound table, the run
// lean and the neck bends. The Iguanodon is the telling member; the others differ by a Variant.

#include <array>
#include <string_view>
#include <vector>

#include "game/creatures/rearing_quadrupeds/rearing_quad.hpp"

// A member's fields: spine, four neck bones, tail and legs, the herbivore clips, then its voice.
#define ZEVO_ORNITHOPOD_FIELDS(BONE, CLIP)                                                                     \
  ZEVO_REARING_QUAD_SPINE(BONE)                                                                                \
  BONE(Neck0)                                                                                                  \
  BONE(Neck1) BONE(Neck2) BONE(Neck3) ZEVO_REARING_QUAD_LIMBS(BONE) ZEVO_REARING_QUAD_HITS(CLIP) CLIP(Medstep) \
      CLIP(Medsplash) CLIP(Sniff2) CLIP(Chew) CLIP(Largestep) CLIP(Largesplash) CLIP(Idleherb)
#define ZEVO_ORNITHOPOD3_FIELDS(BONE, CLIP, V) ZEVO_ORNITHOPOD_FIELDS(BONE, CLIP) CLIP(V##1) CLIP(V##2) CLIP(V##3)
#define ZEVO_ORNITHOPOD4_FIELDS(BONE, CLIP, V) ZEVO_ORNITHOPOD3_FIELDS(BONE, CLIP, V) CLIP(V##4)

namespace ornithopod {

// Where a member's chain differs from the Iguanodon's.
struct Variant {
  std::string_view call = "Growl";  // the voice of Idle1C, Idle2C and Rise1Growl
  bool drop_resets = false;         // ToRise1- and ToRise2- hold OnReset
  bool player_runs = false;         // the player's animal is pushed in Run and RunGrowl too
};
std::vector<species::ChainRow> Chain(const Variant& v);

// The Iguanodon's table over its voice; with `call`, "Growl" takes the first two clips and "Call"
// the other two (Parasaurolophus).
std::vector<species::SoundRow> Sounds(std::initializer_list<std::string_view> voice, bool call);

// The neck and head bends: A (Iguanodon), B (Parasaurolophus), C (Ouranosaurus, its twist by Yaw_Max).
enum class Neck { A, B, C };
std::vector<species::BendTurn> Bends(Neck neck);

// An AI class's rows (head turn 50): the lean's rate is Ang_T unless `lean_tenth`.
species::SpeciesRows AiRows(std::string_view prefix, const std::vector<species::ChainRow>* chain,
                            const std::vector<species::SoundRow>* sounds, const std::vector<species::BendTurn>* bends,
                            std::vector<std::string_view> pain, bool lean_tenth);

// The player classes' locomotion states.
inline constexpr std::string_view kWalkerStates =
    "Step1 Step1- Step2 Step2- Strafe1+ Strafe1- Strafe2+ Strafe2- Walk Run WalkGrowl RunGrowl";

}  // namespace ornithopod
