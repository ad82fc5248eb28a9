#pragma once
// The Cameroceras (`Came`, `CameMove`) and the ammonite (`Ammo`, AI only), on the "Came|" and "Ammo|"
// states. The ammonite reads its shell axis normalised, eats without holding still, keeps its posture
// when it gets up, and has smaller clips and a higher voice.

#include "game/creatures/flyers_swimmers/shell_swimmer.hpp"

#define ZEVO_CAME_FIELDS(BONE, CLIP)                                                                  \
  ZEVO_SHELL_BONES(BONE) CLIP(Waterflush) CLIP(Hit_jaw) CLIP(Hit_head) CLIP(Hit_tail) CLIP(Bigstep) \
  CLIP(Largesplash) CLIP(Ammo1) CLIP(Ammo2) CLIP(Ammo3)
#define ZEVO_AMMO_FIELDS(BONE, CLIP)                                                                    \
  ZEVO_SHELL_BONES(BONE) CLIP(Waterflush) CLIP(Hit_jaw) CLIP(Hit_head) CLIP(Hit_tail) CLIP(Smallstep) \
  CLIP(Smallsplash) CLIP(Ammo1) CLIP(Ammo2) CLIP(Ammo3)

const shell::ShellRow& CameShell();
const shell::ShellRow& AmmoShell();
const species::SpeciesRows& CameRows();
const species::SpeciesRows& CameMoveRows();
const species::HarnessRow& CameMoveHarness();
const species::SpeciesRows& AmmoRows();

ZEVO_SHELL_AI_CLASS(Came, CameShell, CameRows, ZEVO_CAME_FIELDS)
ZEVO_SHELL_PLAYER_CLASS(CameMove, CameShell, CameMoveRows, CameMoveHarness, ZEVO_CAME_FIELDS)
ZEVO_SHELL_AI_CLASS(Ammo, AmmoShell, AmmoRows, ZEVO_AMMO_FIELDS)
