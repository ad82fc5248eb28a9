/*
 * Builds the chain, sounds, bends and fin numbers for the Plesio and its player class. Both use
 * the same chain and sounds; the player's table is derived from the AI's, with its own turn of the
 * numbers passed to `PlayerRows`. Its stranded behaviour is split over two rows, one that pushes
 * and one that doesn't. The tables are statics built on first use, so their addresses stay good.
 */
#include "game/creatures/flyers_swimmers/plesio.hpp"

namespace sp = species;
using fin::Sound;
constexpr int kCur = sp::kCurrentSlot;

namespace {

const std::vector<sp::ChainRow>& PlesioChain() {
  static const std::vector<sp::ChainRow> rows = [] {
    // Stranded, it pushes only while the crawl's stroke lasts and only turns outside it.
    sp::ChainRow stroke = fin::StrandedRow(60.0f, true);
    // `front()` needs `StrandedRow` to return at least one case. The window runs from 0.4 to 0.9:
    // 0.5 lies in the stroke, 0.95 outside it.
    stroke.cases.front().window = sp::Window::Between;
    stroke.cases.front().lo = 0.4f;
    stroke.cases.front().hi = 0.9f;
    // A second stranded row, left with its own window and given a zero push, covers the time
    // outside the stroke.
    sp::ChainRow rest = fin::StrandedRow(0.0f, true);
    rest.push = sp::Push::Zero;
    rest.player_pushes = true;
    return std::vector<sp::ChainRow>{
        fin::DieRow(),
        fin::SwimRow("Swim SwimGlide Swim- SwimFast"),
        {{{"SwimGrowl SwimFastGrowl", sp::Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 3}, {"Swim", kCur}}}}}},
        {{{"SwimFastAtk", sp::Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 3}, {"Bite", 11}, {"Swim", kCur}}}},
          {"SwimAtk", sp::Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 3}, {"Bite", 12}, {"Swim", kCur}}}}},
         sp::Push::None, 0.0f, sp::kOnAttack},
        stroke,
        rest,
        fin::EatRow("EatA", {{"Food", 2}}),
        fin::SoundsRow("IdleC", {{"Growl", 2}}),
        fin::RiseRow({{"Growl", 2}}),
    };
  }();
  return rows;
}

// Growl and death share their three clips and pitch range, so a new voice clip has to be added to
// both rows.
const std::vector<sp::SoundRow>& PlesioSounds() {
  static const std::vector<sp::SoundRow> rows = {
      fin::SwimSound("Largesplash"),
      Sound("Bite", 1, 0.25f, 0.5f, {"Bite"}, 0.5f),
      Sound("Growl", 0, 0.5f, 0.75f, {"Plesio1", "Plesio2", "Plesio3"}, 0.5f),
      Sound("Food", 0, 0.5f, 0.75f, {"Swallow"}, 0.25f),
      Sound("Die", 0, 0.5f, 0.75f, {"Plesio1", "Plesio2", "Plesio3"}, 0.5f),
  };
  return rows;
}

// The first list runs along the neck to the Head and then on to the spine; the tail has its own,
// shorter list of five bones.
const std::vector<sp::BendTurn>& PlesioBends() {
  static const std::vector<sp::BendTurn> turns =
      fin::BodyBends(0.0f,
                     {"Neck0", "Neck1", "Neck2", "Neck3", "Neck4", "Neck5", "Neck6", "Neck7", "Neck8", "Neck9", "Neck10",
                      "Neck11", "Head", "Spine0", "Spine1", "Spine2", "Spine3"},
                     {"Tail0", "Tail1", "Tail2", "Tail3", "Tail4"});
  return turns;
}

}  // namespace

const fin::FinRow& PlesioFin() {
  static const fin::FinRow row{{40.0f, 40.0f, 20.0f, 100.0f}, 1.0f};
  return row;
}

const sp::SpeciesRows& PlesioRows() {
  static const sp::SpeciesRows row = fin::AiRows("Plesio|", "Neck0", {32.0f, 16.0f, false, 0.5f}, &PlesioChain(),
                                                 &PlesioSounds(), &PlesioBends(), {"Plesio1", "Plesio2", "Plesio3"});
  return row;
}

// Reuses the AI's chain, so the growl at slot 2 of IdleC belongs to both classes.
const sp::SpeciesRows& PlesioMoveRows() {
  static const sp::SpeciesRows row = fin::PlayerRows(PlesioRows(), {32.0f, 16.0f, true, 0.5f}, &PlesioChain());
  return row;
}

// IdleA is listed among the swim states but not among the fast ones, so this harness can't be
// swapped for another swimmer's.
const sp::HarnessRow& PlesioMoveHarness() {
  static const sp::HarnessRow row = fin::SwimHarness(
      "Swim- Swim SwimGrowl SwimAtk SwimFast SwimFastGrowl SwimFastAtk IdleA", "SwimFast SwimFastGrowl SwimFastAtk");
  return row;
}
