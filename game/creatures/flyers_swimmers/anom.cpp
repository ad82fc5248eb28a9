/*
 * Supplies the tables of one AI fin swimmer: the sounds and pushes of its animation states, its
 * clips, its bone bends and its swim forces. They are function statics built on first use.
 * AnomRows stores the addresses of the chain, sound and bend tables, so these have to outlive the
 * row, which statics do.
 */
#include "game/creatures/flyers_swimmers/anom.hpp"

#include <vector>

namespace sp = species;
using fin::Sound;
constexpr int kCur = sp::kCurrentSlot;

namespace {

const std::vector<sp::ChainRow>& AnomChain() {
  static const std::vector<sp::ChainRow> rows = [] {
    // The burst's stroke: while submerged and early in the state, pushed and flushing.
    sp::ChainRow stroke = fin::SoundsRow("SwimInpulse", {{"Flush", 2}, {"Swim", kCur}});
    stroke.cases.front().window = sp::Window::Below;
    stroke.cases.front().hi = 0.4f;
    stroke.push = sp::Push::Forward;
    stroke.force = 80.0f;
    stroke.submerged_only = true;
    // The burst state has two rows: the stroke, with its window and push, comes first, and the
    // plain swim row follows without either.
    return std::vector<sp::ChainRow>{
        fin::DieRow(),
        fin::SwimRow("Swim Swim- SwimStrafe- SwimStrafe+ SwimFast"),
        stroke,
        fin::SwimRow("SwimInpulse"),
        {{{"Atk", sp::Window::Any, 0, 0, sp::kNoFlag, {{{"Flush", 1}, {"Bite", 10}, {"Swim", kCur}}}},
          {"SwimAtk", sp::Window::Any, 0, 0, sp::kNoFlag, {{{"Flush", 2}, {"Bite", 7}, {"Swim", kCur}}}}},
         sp::Push::None, 0.0f, sp::kOnAttack},
        fin::StrandedRow(25.0f, false),
        fin::EatRow("Eat", {{"Food", 2}}),
        fin::RiseRow({}),
    };
  }();
  return rows;
}

const std::vector<sp::SoundRow>& AnomSounds() {
  static const std::vector<sp::SoundRow> rows = {
      fin::SwimSound("MedSplash"),
      Sound("Bite", 0, 0.25f, 0.5f, {"Bite"}, 0.5f),
      Sound("Food", 0, 0.25f, 0.5f, {"Swallow"}, 0.25f),
      Sound("Die", 0, 0.5f, 0.75f, {"Swallow"}, 0.5f),
      Sound("Flush", 1, 1.25f, 1.5f, {"Waterflush"}, 0.25f),
  };
  return rows;
}

const std::vector<sp::BendTurn>& AnomBends() {
  // This makes twenty turns: the root, nine bones with the spine, nine tail bones against it, and
  // the jaw.
  static const std::vector<sp::BendTurn> turns = fin::BodyBends(
      6.0f, {"Neck0", "Neck1", "Neck2", "Head", "Spine0", "Spine1", "Spine2", "Spine3", "Spine4"}, fin::NineTails(), true);
  return turns;
}

}  // namespace

const fin::FinRow& AnomFin() {
  // Move values other than 0, 1, -1, 10 and -10 take the fourth force, 60.
  static const fin::FinRow row{{30.0f, 30.0f, 30.0f, 60.0f}, 1.0f};
  return row;
}

const sp::SpeciesRows& AnomRows() {
  static const sp::SpeciesRows row =
      fin::AiRows("Anom|", "Neck0", {30.0f, 20.0f, false, 0.5f}, &AnomChain(), &AnomSounds(), &AnomBends(), {"Bite"});
  return row;
}
