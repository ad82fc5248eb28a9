/*
 * Builds the chains, sounds, bends and fin numbers for the Ichthy, its player class and the Oncho.
 * One chain builder serves all three, varied by the slot of the fast bite and by an optional idle
 * growl. The player's table is derived from the AI's and replaces its chain and sounds. The tables
 * are statics built on first use, so the addresses passed along stay good.
 */
#include "game/creatures/flyers_swimmers/ichthy.hpp"

namespace sp = species;
using fin::Sound;
constexpr int kCur = sp::kCurrentSlot;

namespace {

// `fast_bite`: the slot of the fast attack's one bite; `idle_growl`: the player's growl in IdleB.
std::vector<sp::ChainRow> IchthyChain(int fast_bite, int idle_growl) {
  // The normal attack bites at 3 and 8 for all callers; just the fast attack's single bite moves,
  // to 8 for the Ichthy and 10 for the Oncho.
  std::vector<sp::ChainRow> rows = {
      fin::DieRow(),
      fin::SwimRow("Swim SwimGlide Swim- SwimFast"),
      {{{"SwimAtk", sp::Window::Any, 0, 0, sp::kNoFlag, {{{"Bite", 3}, {"Bite", 8}, {"Swim", kCur}}}},
        {"SwimFastAtk", sp::Window::Any, 0, 0, sp::kNoFlag, {{{"Bite", fast_bite}, {"Swim", kCur}}}}},
       sp::Push::None, 0.0f, sp::kOnAttack},
      fin::StrandedRow(32.0f, true),
      fin::EatRow("EatA", {{"Food", 2}}),
      fin::RiseRow({}),
  };
  // A slot of 0 adds no row, so the AI chains have no idle growl.
  if (idle_growl > 0) rows.push_back(fin::SoundsRow("IdleB", {{"Growl", idle_growl}}));
  return rows;
}

const std::vector<sp::SoundRow>& IchthySounds() {
  static const std::vector<sp::SoundRow> rows = {
      fin::SwimSound("Largesplash"),
      Sound("Bite", 0, 0.25f, 0.5f, {"Bite"}, 0.5f),
      Sound("Food", 0, 0.25f, 0.5f, {"Swallow"}, 0.1f),
      Sound("Die", 0, 0.5f, 0.75f, {"Swallow"}, 0.5f),
  };
  return rows;
}

const std::vector<sp::SoundRow>& IchthyMoveSounds() {
  static const std::vector<sp::SoundRow> rows = [] {
    // Works on a copy, because the Ichthy and the Oncho keep using the original table without the
    // growl.
    std::vector<sp::SoundRow> r = IchthySounds();
    r.push_back(Sound("Growl", 0, 1.0f, 1.5f, {"Ichthy1", "Ichthy2"}, 0.5f));
    return r;
  }();
  return rows;
}

// The same bone chains as `OnchoBends`; the two tables part only in the first argument, 3 here and
// 0 there.
const std::vector<sp::BendTurn>& IchthyBends() {
  static const std::vector<sp::BendTurn> turns = fin::BodyBends(3.0f, fin::LongBodyChain(), fin::NineTails());
  return turns;
}

const std::vector<sp::BendTurn>& OnchoBends() {
  static const std::vector<sp::BendTurn> turns = fin::BodyBends(0.0f, fin::LongBodyChain(), fin::NineTails());
  return turns;
}

const std::vector<sp::ChainRow>& IchthyAiChain() {
  static const std::vector<sp::ChainRow> rows = IchthyChain(8, 0);
  return rows;
}

}  // namespace

const fin::FinRow& IchthyFin() {
  static const fin::FinRow row{{20.0f, 50.0f, 20.0f, 120.0f}, 0.5f};
  return row;
}

const fin::FinRow& OnchoFin() {
  static const fin::FinRow row{{20.0f, 50.0f, 20.0f, 120.0f}, 0.75f};
  return row;
}

const sp::SpeciesRows& IchthyRows() {
  static const sp::SpeciesRows row = fin::AiRows("Ichthy|", "Neck0", {40.0f, 20.0f, false, 0.5f}, &IchthyAiChain(),
                                                 &IchthySounds(), &IchthyBends(), {"Bite"});
  return row;
}

const sp::SpeciesRows& IchthyMoveRows() {
  // Keeps the AI's fast bite at 8 and adds a growl at slot 4 of IdleB, which needs the Growl row
  // of `IchthyMoveSounds`.
  static const std::vector<sp::ChainRow> chain = IchthyChain(8, 4);
  static const sp::SpeciesRows row =
      fin::PlayerRows(IchthyRows(), {40.0f, 20.0f, true, 0.5f}, &chain, &IchthyMoveSounds());
  return row;
}

const sp::HarnessRow& IchthyMoveHarness() {
  static const sp::HarnessRow row = fin::SwimHarness("Swim- Swim SwimAtk SwimFast SwimFastAtk", "SwimFast SwimFastAtk");
  return row;
}

const sp::SpeciesRows& OnchoRows() {
  // Has its own chain for the later fast bite but shares the Ichthy's sounds, so changing those
  // changes both animals.
  static const std::vector<sp::ChainRow> chain = IchthyChain(10, 0);
  static const sp::SpeciesRows row = fin::AiRows("Oncho|", "Neck0", {30.0f, 15.0f, false, 0.5f}, &chain,
                                                 &IchthySounds(), &OnchoBends(), {"Bite"});
  return row;
}
