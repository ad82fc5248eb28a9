/*
 * Fills in the shared shell-swimmer builders for two animals, one with AI and player forms and one
 * with AI only. They differ in the two shell switches, the chain option, the state prefix and the
 * sound settings. The player row is derived from the AI row, so edits there can carry over.
 */
#include "game/creatures/flyers_swimmers/came.hpp"

namespace sp = species;

const shell::ShellRow& CameShell() {
  static const shell::ShellRow row{false, true};
  return row;
}

const shell::ShellRow& AmmoShell() {
  static const shell::ShellRow row{true, false};
  return row;
}

const sp::SpeciesRows& CameRows() {
  // The species row is given the addresses of both tables, so they are statics and not locals.
  static const std::vector<sp::SoundRow> sounds =
      shell::Sounds({"Largesplash", 0.5f, "Bigstep", 0.5f, 0.6f, 0.75f, 0.6f, 0.75f});
  static const std::vector<sp::ChainRow> chain = shell::Chain(true);
  static const sp::SpeciesRows row = shell::AiRows("Came|", &chain, &sounds);
  return row;
}

const sp::SpeciesRows& CameMoveRows() {
  static const sp::SpeciesRows row = shell::PlayerRows(CameRows());
  return row;
}

const sp::HarnessRow& CameMoveHarness() {
  static const sp::HarnessRow row = shell::Harness();
  return row;
}

const sp::SpeciesRows& AmmoRows() {
  static const std::vector<sp::SoundRow> sounds =
      shell::Sounds({"Smallsplash", 0.1f, "Smallstep", 0.1f, 0.9f, 1.1f, 0.8f, 1.0f});
  static const std::vector<sp::ChainRow> chain = shell::Chain(false);
  static const sp::SpeciesRows row = shell::AiRows("Ammo|", &chain, &sounds);
  return row;
}
