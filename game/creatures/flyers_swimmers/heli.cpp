/*
 * Builds the tables that set up four fish swimmers on one skeleton: state chains, sounds, bends,
 * fin numbers and player harnesses. File-local helpers make the chains and sounds, and the
 * accessors hand them by address to `fin::AiRows` or `fin::PlayerRows`. A player table starts from
 * its AI table, so asking for the player's builds the AI's first. Tables are function-local
 * statics, built on first call and alive until the program ends, which keeps the addresses passed
 * between them good.
 */
#include "game/creatures/flyers_swimmers/heli.hpp"

namespace sp = species;
using fin::Sound;
constexpr int kCur = sp::kCurrentSlot;

namespace {

// The Helicoprion's chain and its kin's: `stranded` the beached push (`player`: the player class's
// too), `idle_growl` the player's growl slot in IdleC (0: none).
std::vector<sp::ChainRow> FishChain(float stranded, bool player, bool eat_constrains_only, int idle_growl) {
  // A normal attack bites twice, at slots 3 and 8, and a fast one once, at 8. Their Swim entries
  // take `kCur` in place of a fixed slot number.
  std::vector<sp::ChainRow> rows = {
      fin::DieRow(),
      fin::SwimRow("Swim Swim- SwimFast"),
      {{{"SwimAtk", sp::Window::Any, 0, 0, sp::kNoFlag, {{{"Bite", 3}, {"Bite", 8}, {"Swim", kCur}}}},
        {"SwimFastAtk", sp::Window::Any, 0, 0, sp::kNoFlag, {{{"Bite", 8}, {"Swim", kCur}}}}},
       sp::Push::None, 0.0f, sp::kOnAttack},
      fin::StrandedRow(stranded, player),
      fin::EatRow("Eat", {{"Food", 2}}, eat_constrains_only),
      fin::RiseRow({}),
  };
  // With 0 the row is left out altogether, not added with slot 0. With 2 the chain gains a Growl
  // at slot 2 of IdleC, after the rise row.
  if (idle_growl > 0) rows.push_back(fin::SoundsRow("IdleC", {{"Growl", idle_growl}}));
  return rows;
}

// One chain serves both the AI and the player, so the bites in IdleC are heard from either. The
// eat row also adds bites at 3 and 6 to the swallow at 2, which `FishChain` has no parameter for.
const std::vector<sp::ChainRow>& DunkChain() {
  static const std::vector<sp::ChainRow> rows = {
      fin::DieRow(),
      fin::SwimRow("Swim Swim- SwimFast"),
      {{{"SwimAtk", sp::Window::Any, 0, 0, sp::kNoFlag, {{{"Bite", 2}, {"Bite", 5}, {"Swim", kCur}}}},
        {"SwimFastAtk", sp::Window::Any, 0, 0, sp::kNoFlag, {{{"Bite", 8}, {"Swim", kCur}}}}},
       sp::Push::None, 0.0f, sp::kOnAttack},
      fin::StrandedRow(32.0f, true),
      fin::EatRow("Eat", {{"Food", 2}, {"Bite", 3}, {"Bite", 6}}),
      fin::SoundsRow("IdleC", {{"Bite", 4}, {"Bite", 6}, {"Bite", 9}}),
      fin::RiseRow({}),
  };
  return rows;
}

// Bite, food and death on the voice source; `bite_hi` the top of the bite's pitch.
std::vector<sp::SoundRow> FishSounds(std::string_view splash, float bite_hi) {
  // The bite's low pitch is fixed at 0.25, so `bite_hi` must not fall below it: 0.5 gives 0.25 to
  // 0.5, and the Dunk's 0.3 a narrower, deeper 0.25 to 0.3.
  return {
      fin::SwimSound(splash),
      Sound("Bite", 0, 0.25f, bite_hi, {"Bite"}, 0.5f),
      Sound("Food", 0, 0.25f, 0.5f, {"Swallow"}, 0.1f),
      Sound("Die", 0, 0.5f, 0.75f, {"Swallow"}, 0.5f),
  };
}

// Takes the rows by value, so the shared splash table a caller passes in is copied and stays
// without a growl.
std::vector<sp::SoundRow> WithGrowl(std::vector<sp::SoundRow> rows, std::string_view clip, float volume) {
  rows.push_back(Sound("Growl", 0, 1.0f, 1.25f, {clip}, volume));
  return rows;
}

// Used as it is by the Heli and the Xena, and copied by the HeliMove for its growl; a change here
// reaches all three.
const std::vector<sp::SoundRow>& SmallSplashSounds() {
  static const std::vector<sp::SoundRow> rows = FishSounds("Smallsplash", 0.5f);
  return rows;
}

const std::vector<sp::SoundRow>& LargeSplashSounds() {
  static const std::vector<sp::SoundRow> rows = FishSounds("Largesplash", 0.5f);
  return rows;
}

}  // namespace

// The four AI tables share these bends, so a bone renamed in the skeleton has to be renamed here
// for all of them.
const std::vector<sp::BendTurn>& FishBends() {
  static const std::vector<sp::BendTurn> turns = fin::BodyBends(
      0.0f, {"Spine0", "Spine1", "Spine2", "Spine3", "Spine4", "Spine5", "Spine6", "Spine7", "Head"}, fin::NineTails());
  return turns;
}

const fin::FinRow& HeliFin() {
  static const fin::FinRow row{{20.0f, 40.0f, 20.0f, 120.0f}, 0.75f};
  return row;
}
const fin::FinRow& LeedFin() {
  static const fin::FinRow row{{20.0f, 40.0f, 20.0f, 100.0f}, 1.0f};
  return row;
}
const fin::FinRow& XenaFin() {
  static const fin::FinRow row{{30.0f, 30.0f, 30.0f, 60.0f}, 0.5f};
  return row;
}
const fin::FinRow& DunkFin() {
  static const fin::FinRow row{{20.0f, 40.0f, 20.0f, 100.0f}, 0.75f};
  return row;
}

const sp::SpeciesRows& HeliRows() {
  static const std::vector<sp::ChainRow> chain = FishChain(32.0f, false, false, 0);
  static const sp::SpeciesRows row =
      fin::AiRows("Heli|", "Root", {30.0f, 20.0f, false, 0.5f}, &chain, &SmallSplashSounds(), &FishBends(), {"Bite"});
  return row;
}

// The chain's Growl at slot 2 and the added Growl sound belong together: without the sound row the
// cue would name a sound this table doesn't have.
const sp::SpeciesRows& HeliMoveRows() {
  static const std::vector<sp::ChainRow> chain = FishChain(32.0f, false, false, 2);
  static const std::vector<sp::SoundRow> sounds = WithGrowl(SmallSplashSounds(), "Heli1", 1.0f);
  static const sp::SpeciesRows row = fin::PlayerRows(HeliRows(), {30.0f, 20.0f, true, 0.5f}, &chain, &sounds);
  return row;
}

// The Leed and Dunk players return this same object, so a change to the swim or fast states
// applies to three player classes.
const sp::HarnessRow& HeliMoveHarness() {
  static const sp::HarnessRow row = fin::SwimHarness(kFishSwimStates, kFishFastStates);
  return row;
}

// Differs from the Heli in its stranded push of 60 instead of 32, which here covers the player
// class too, and in the larger splash.
const sp::SpeciesRows& LeedRows() {
  static const std::vector<sp::ChainRow> chain = FishChain(60.0f, true, false, 0);
  static const sp::SpeciesRows row =
      fin::AiRows("Leed|", "Root", {30.0f, 20.0f, false, 0.5f}, &chain, &LargeSplashSounds(), &FishBends(), {"Bite"});
  return row;
}

const sp::SpeciesRows& LeedMoveRows() {
  static const std::vector<sp::ChainRow> chain = FishChain(60.0f, true, false, 1);
  static const std::vector<sp::SoundRow> sounds = WithGrowl(LargeSplashSounds(), "Leed1", 0.75f);
  static const sp::SpeciesRows row = fin::PlayerRows(LeedRows(), {20.0f, 20.0f, true, 0.5f}, &chain, &sounds);
  return row;
}

const sp::HarnessRow& LeedMoveHarness() { return HeliMoveHarness(); }

// The weakest stranded push of the group, 15, and the one chain that asks for
// `eat_constrains_only`.
const sp::SpeciesRows& XenaRows() {
  static const std::vector<sp::ChainRow> chain = FishChain(15.0f, false, true, 0);
  static const sp::SpeciesRows row =
      fin::AiRows("Xena|", "Root", {30.0f, 20.0f, false, 0.5f}, &chain, &SmallSplashSounds(), &FishBends(), {"Bite"});
  return row;
}

// Names the Head where its kin name the Root, and builds its own sounds because the shared
// large-splash table has the wider bite pitch.
const sp::SpeciesRows& DunkRows() {
  static const std::vector<sp::SoundRow> sounds = FishSounds("Largesplash", 0.3f);
  static const sp::SpeciesRows row =
      fin::AiRows("Dunk|", "Head", {30.0f, 20.0f, false, 0.5f}, &DunkChain(), &sounds, &FishBends(), {"Bite"});
  return row;
}

// Passes no sound table of its own, as the player's chain is the AI's and cues no growl.
const sp::SpeciesRows& DunkMoveRows() {
  static const sp::SpeciesRows row = fin::PlayerRows(DunkRows(), {30.0f, 20.0f, true, 0.5f}, &DunkChain());
  return row;
}

const sp::HarnessRow& DunkMoveHarness() { return HeliMoveHarness(); }
