#pragma once
// What the long-necked rearers share (Argentinosaurus, Brachiosaurus): seventeen neck bones, the
// one-set chain with the rise, sit, eat and sleep states, the sound table and the neck bends. The
// Argentinosaurus is the telling member; the Brachiosaurus' differences are a SauropodVariant.

#include <array>
#include <string_view>
#include <vector>

#include "game/creatures/rearing_quadrupeds/rearing_quad.hpp"

#define ZEVO_SAUROPOD_NECK(BONE)                                                                               \
  BONE(Neck0)                                                                                                  \
  BONE(Neck1)                                                                                                  \
  BONE(Neck2) BONE(Neck3) BONE(Neck4) BONE(Neck5) BONE(Neck6) BONE(Neck7) BONE(Neck8) BONE(Neck9) BONE(Neck10) \
      BONE(Neck11) BONE(Neck12) BONE(Neck13) BONE(Neck14) BONE(Neck15) BONE(Neck16)

// A member's fields: spine, seventeen neck bones, tail and legs, the herbivore clips and four voice
// clips <V>1 .. <V>4.
#define ZEVO_SAUROPOD_FIELDS(BONE, CLIP, V)                                                                   \
  ZEVO_REARING_QUAD_SPINE(BONE)                                                                               \
  ZEVO_SAUROPOD_NECK(BONE)                                                                                    \
  ZEVO_REARING_QUAD_LIMBS(BONE) ZEVO_REARING_QUAD_HITS(CLIP) CLIP(Largestep) CLIP(Largesplash) CLIP(Idleherb) \
      CLIP(Chew) CLIP(V##1) CLIP(V##2) CLIP(V##3) CLIP(V##4)

namespace sauropod {

// Where the Brachiosaurus differs from the Argentinosaurus.
struct Variant {
  float walk = 12.0f, walk_back = 11.0f;  // the walking and backing-off pushes
  bool sit_resets = true;                 // ToSit, ToSit-, SitIdle and SitGrowl hold OnReset too
  std::string_view sleep = "Sleep";       // the sleeping row's states
  int repose_slot = 1;
  int sit_growl_slot = 2;
};

std::vector<species::ChainRow> Chain(const Variant& v);
// The four voice clip fields, also the pain set.
using Voice = std::array<std::string_view, 4>;
std::vector<species::SoundRow> Sounds(const Voice& voice, rearing::Pitch repose);

// Spine, the neck split (b = -(headY x headX) / Yaw_Max), tail and the head's recoil. `brach`: the
// Brachiosaurus' split (Neck8..14 nod, the last two and the head twist and turn).
std::vector<species::BendTurn> Bends(bool brach);

// The rows of an AI class and of its player class (head turn 40, no terrain guard differences).
species::SpeciesRows AiRows(std::string_view prefix, float feetOffsetPerSize, float t,
                            const std::vector<species::ChainRow>* chain, const std::vector<species::SoundRow>* sounds,
                            const std::vector<species::BendTurn>* bends, const Voice& voice);
species::SpeciesRows PlayerRows(const species::SpeciesRows& ai);

// The player classes' locomotion states.
inline constexpr std::string_view kWalkerStates = "Walk- Walk WalkGrowl- WalkGrowl Strafe- Strafe+ Run RunGrowl";

}  // namespace sauropod
