#pragma once
// What the small bipeds share on the species frame: the bone fields of their plan (six spine bones,
// four neck bones, up to twelve tail bones, two arm bones and the legs), the jumping bipeds' chain
// and sound table with the few places their members differ, the Compsognathus' own chain and table,
// the sitting bipeds' chain and table, their bends and the rows every class starts from.

#include <initializer_list>
#include <string_view>
#include <vector>

#include "game/creatures/large_bipeds/player_harness.hpp"

// The small-biped plan with nine tail bones (the Compsognathus), then with twelve.
#define ZEVO_SMALL_BIPED9_FIELDS(BONE, CLIP)                                                                       \
  BONE(Spine0)                                                                                                     \
  BONE(Spine1) BONE(Spine2) BONE(Spine3) BONE(Spine4) BONE(Spine5) BONE(Neck0) BONE(Neck1) BONE(Neck2) BONE(Neck3) \
      BONE(Tail0) BONE(Tail1) BONE(Tail2) BONE(Tail3) BONE(Tail4) BONE(Tail5) BONE(Tail6) BONE(Tail7) BONE(Tail8)  \
          BONE(Arm1) BONE(Arm2) BONE(Left_Hips) BONE(Right_Hips) BONE(Left_Leg) BONE(Right_Leg) BONE(Left_Foot0)   \
              BONE(Right_Foot0) CLIP(Waterflush) CLIP(Hit_jaw) CLIP(Hit_head) CLIP(Hit_tail) CLIP(Smallstep)       \
                  CLIP(Smallsplash)
#define ZEVO_SMALL_BIPED_FIELDS(BONE, CLIP) ZEVO_SMALL_BIPED9_FIELDS(BONE, CLIP) BONE(Tail9) BONE(Tail10) BONE(Tail11)

// A jumping biped with six voice clips <V>1 .. <V>6 (Troodon, Dilophosaurus, Oviraptor, Velociraptor).
#define ZEVO_JUMPING_BIPED_FIELDS(BONE, CLIP, V) \
  ZEVO_SMALL_BIPED_FIELDS(BONE, CLIP)            \
  CLIP(Idlecarn) CLIP(Swallow) CLIP(Bite) CLIP(V##1) CLIP(V##2) CLIP(V##3) CLIP(V##4) CLIP(V##5) CLIP(V##6)

// The sitting bipeds (Gallimimus, Dryosaurus): their voice is Galli1 .. Galli4 in both.
#define ZEVO_SITTING_BIPED_FIELDS(BONE, CLIP) \
  ZEVO_SMALL_BIPED_FIELDS(BONE, CLIP)         \
  CLIP(Chew) CLIP(Bite) CLIP(Idlecarn) CLIP(Galli1) CLIP(Galli2) CLIP(Galli3) CLIP(Galli4)

namespace small_biped {

// Where a jumping biped's rows differ from the Troodon's.
struct JumpingVariant {
  std::string_view walk_growl = "Growl";  // WalkGrowl's call
  std::string_view run_bite = "AtkA";     // RunAtk2's and IdleAtk3's call in the run row
  std::string_view idle_atk3 = "AtkB";    // IdleAtk3 outside the run row's window
  std::string_view idle_atk = "AtkB";     // IdleAtk1 and IdleAtk2
  std::string_view idle_d = "Call";       // IdleD's call (at 1, 4 and 8; a Growl only at 1)
  bool eat_c_constrained = false;
  bool idle_b_bites = false;  // a row of its own for IdleB
  bool spit = false;          // the player's spit takes the attack rows' last call
};

// The Troodon rows with a member's differences.
std::vector<species::ChainRow> JumpingChain(const JumpingVariant& v);
// The Compsognathus rows.
const std::vector<species::ChainRow>& CompChain();
// The sitting bipeds' rows (on the "Galli|" states).
const std::vector<species::ChainRow>& SittingChain();

// The jumping bipeds' sound table; Growl, AtkA, AtkB and Call take the member's voice.
std::vector<species::SoundRow> JumpingSounds(std::initializer_list<species::ClipOverride> voice, float repose_volume,
                                             bool call = true);
const std::vector<species::SoundRow>& CompSounds();
const std::vector<species::SoundRow>& SittingSounds();

// Spine, arms, neck and head, tail, hips and the jaw's recoil over `tails` tail bones.
const std::vector<species::BendTurn>& Bends(int tails);

// What every small-biped AI class starts from; a species adds its chain, sounds and pain clips.
species::SpeciesRows Rows(std::string_view prefix);
// A species' AI rows: the common ones with its chain, sounds, pain clips and bends over its tail.
species::SpeciesRows SpeciesRowsOf(std::string_view prefix, const std::vector<species::ChainRow>* chain,
                                   const std::vector<species::SoundRow>* sounds, std::vector<std::string_view> pain,
                                   int tails = 12);
// The player class's rows: pushed by the harness but for the jumps, head turn 30.
species::SpeciesRows PlayerRows(const species::SpeciesRows& ai, species::SourceFill fill, bool terrain_guard = true);

// The locomotion states of the jumping bipeds' harness rows (Comp: without the growling walks), and
// their full-speed sets (with the idle jumps, or without).
inline constexpr std::string_view kJumperStates =
    "Strafe- Strafe+ Walk- Walk WalkGrowl- WalkGrowl Run RunGrowl RunAtk1 RunAtk2 IdleJumpStart IdleJumpEnd "
    "RunJumpStart RunJumpEnd JumpAtk JumpIdle";
inline constexpr std::string_view kCompStates =
    "Strafe- Strafe+ Walk- Walk Run RunGrowl RunAtk1 RunAtk2 IdleJumpStart IdleJumpEnd RunJumpStart RunJumpEnd "
    "JumpAtk JumpIdle";
inline constexpr std::string_view kJumperRuns =
    "Run RunGrowl RunAtk1 RunAtk2 IdleJumpStart IdleJumpEnd RunJumpStart RunJumpEnd JumpAtk JumpIdle";
inline constexpr std::string_view kRunJumperRuns =
    "Run RunGrowl RunAtk1 RunAtk2 RunJumpStart RunJumpEnd JumpAtk JumpIdle";
inline constexpr std::string_view kSitterStates =
    "Strafe+ Strafe- Walk- Walk WalkGrowl Run RunGrowl IdleJumpStart IdleJumpEnd RunJumpStart RunJumpEnd JumpIdle";

}  // namespace small_biped
