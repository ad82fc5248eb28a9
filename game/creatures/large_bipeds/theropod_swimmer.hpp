#pragma once
// What the swimming theropods (swimming Spinosaurus, Allosaurus, Ziduvazar) share: the walker chain
// under "Spino|" followed by the five swim rows, the walking Spinosaurus's voice with the "Swim" splash,
// the root bone and the root pitch bend. The Spinosaurus swims in the swimming medium; the other two
// float at the surface on the walkers' medium and bend about other axes.

#include <vector>

#include "game/creatures/large_bipeds/player_harness.hpp"
#include "game/creatures/large_bipeds/spino_no_swim.hpp"

#define ZEVO_SWIMMER_FIELDS(BONE, CLIP) BONE(Root) ZEVO_SPINO_NOSWIM_FIELDS(BONE, CLIP)

// The swim rows 22 to 26 (no AI push in any of them).
const std::vector<species::ChainRow>& SwimmerSwimRows();
// The walker chain with the given AI pushes of rows 5 to 9, then the swim rows.
std::vector<species::ChainRow> SwimmerChain(float walk, float run, float back, float strafe);
const std::vector<species::SoundRow>& SwimmerSounds();
// The root's pitch (clamped to 90 degrees either way; a positive pitch raises the nose), first of
// every bend list that has it.
species::BendTurn SwimmerRootPitch();
// Rows on the walking Spinosaurus's: the chain, the swimmers' sounds and the root bone.
species::SpeciesRows SwimmerRows(const std::vector<species::ChainRow>* chain,
                                 const std::vector<species::BendTurn>* bends);
// The player's row of a swimmer: head turn 35, pushed by the harness, `bends` for the AI's.
species::SpeciesRows SwimmerPlayerRows(const species::SpeciesRows& ai, const std::vector<species::BendTurn>* bends,
                                       bool terrain_guard);
// The harness row of the swimmers: walker and swim states, the fast swims as runs.
species::HarnessRow SwimmerHarness(float camera_slow, float forward_slow, species::HarnessRow::SwimForm form);
