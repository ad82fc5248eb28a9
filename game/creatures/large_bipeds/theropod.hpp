#pragma once
// What the walking theropods (Carnotaurus, Tyrannosaurus, Baryonyx, walking Spinosaurus) share: the
// two-set walker chain, the walker bends, the sound table and the clip fields it names. A species adds
// its voice: its voice clip fields and the clips of the events it voices.

#include <initializer_list>
#include <vector>

#include "game/creatures/large_bipeds/species_frame.hpp"

// The chain with the AI pushes of rows 5 to 9 replaced: walk (row 5, forward), run (row 6, forward),
// back (row 7) and strafe (rows 8 and 9, right and left).
std::vector<species::ChainRow> TheropodChainPushes(std::vector<species::ChainRow> chain, float walk, float run,
                                                   float back, float strafe);

// The look-at turns of a bend list: on each bone, headX x x_scale about x_axis, then headY x y_scale
// about y_axis (the axes differ between skeletons).
void AddHeadTurns(std::vector<species::BendTurn>& turns, std::initializer_list<std::string_view> bones,
                  engine::Vec3 x_axis, float x_scale, engine::Vec3 y_axis, float y_scale);
// The tail's turn: spineX x scale about `axis` on each bone.
void AddTailTurns(std::vector<species::BendTurn>& turns, const std::vector<std::string_view>& bones,
                  engine::Vec3 axis, float scale);

// The walking-biped fields and the clips of the theropod sound table.
#define ZEVO_THEROPOD_FIELDS(BONE, CLIP)                                                              \
  ZEVO_WALKING_BIPED_FIELDS(BONE, CLIP)                                                              \
  CLIP(Bigstep) CLIP(Largesplash) CLIP(Largestep) CLIP(Idlecarn) CLIP(Bite) CLIP(Swallow) CLIP(Sniff1)

// The two-set walker chain (the prefix picks the states).
const std::vector<species::ChainRow>& TheropodWalkerChain();
// The spine, neck, tail, hip and head-recoil turns.
const std::vector<species::BendTurn>& TheropodWalkerBends();
// The eight sound rows. Growl and Atk have no clips of their own: every species gives them (its voice),
// and may give other rows' clips too.
const std::vector<species::SoundRow>& TheropodSoundTable();
std::vector<species::SoundRow> TheropodSounds(std::initializer_list<species::ClipOverride> voice);
// The rows of a walking theropod AI class: the walking-biped rows with four idles, the walker chain and
// bends, and the given sounds and pain clips under the prefix.
species::SpeciesRows TheropodRows(std::string_view prefix, const std::vector<species::SoundRow>* sounds,
                                  std::vector<std::string_view> pain);
