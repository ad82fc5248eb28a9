/*
 * Supplies the tables of a fin swimmer that also moves on land, in an AI and a player form. Both
 * forms get their state rows from one builder, and the player's species row is derived from the
 * AI's, so a change to the AI row can reach the player too. The tables are function statics built
 * on first use, because the species rows point to them. The fin row is shared by both classes and
 * carries the hiding and walking states that the frame code looks up.
 */
#include "game/creatures/flyers_swimmers/arche.hpp"

#include <string>
#include <vector>

namespace sp = species;
using fin::Sound;
constexpr int kCur = sp::kCurrentSlot;

namespace {

std::vector<sp::ChainRow> ArcheChain(bool player) {
  // On land the AI walks and bites in strokes and only turns between them; the player's walk is its
  // swim push, so neither row pushes it.
  auto ground = [](sp::Window w) {
    // Called twice to make a pair of rows for the same states. The Between row covers 0.4 to 0.9
    // and pushes forward with 32; the Any row has no push and also takes in the resting state.
    sp::ChainRow r;
    r.cases = {{"Walk", w, 0.4f, 0.9f, sp::kNoFlag, {{{"Swim", 7}}}},
               {"AtkOnGround", w, 0.4f, 0.9f, sp::kOnAttack, {{{"Growl", 2}, {"Bite", 10}}}}};
    if (w == sp::Window::Between) {
      r.push = sp::Push::Forward;
      r.force = 32.0f;
    } else {
      r.cases.push_back({"IdleOnGround", sp::Window::Any, 0, 0, sp::kNoFlag, {}});
      r.push = sp::Push::Zero;
    }
    return r;
  };
  std::vector<sp::ChainRow> rows = {
      fin::DieRow(),
      {{{"Swim SwimGlide", sp::Window::Any, 0, 0, sp::kNoFlag, {{{"Swim", kCur}}}},
        {"SwimGrowl", sp::Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}, {"Swim", kCur}}}}}},
      fin::SwimRow("Swim-"),
      {{{"SwimFast", sp::Window::Any, 0, 0, sp::kNoFlag, {{{"Swim", kCur}}}},
        {"SwimFastGrowl", sp::Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}, {"Swim", kCur}}}}}},
      {{{"SwimAtk", sp::Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}, {"Bite", 3}, {"Bite", 8}, {"Swim", kCur}}}},
        {"SwimFastAtk", sp::Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}, {"Bite", 10}, {"Swim", kCur}}}}},
       sp::Push::None, 0.0f, sp::kOnAttack},
      ground(sp::Window::Between),
      ground(sp::Window::Any),
      fin::EatRow("EatA", {{"Food", 2}}),
      {{{"ToHide ToHide-", sp::Window::Any, 0, 0, sp::kNoFlag, {}}}, sp::Push::None, 0.0f, sp::kOnReset},
      fin::RiseRow({{"Growl", 2}}),
  };
  // The resting growl is added for the player form alone, as the last row.
  if (player) rows.push_back(fin::SoundsRow("IdleC", {{"Growl", 4}}));
  return rows;
}

const std::vector<sp::SoundRow>& ArcheSounds() {
  static const std::vector<sp::SoundRow> rows = {
      fin::SwimSound("Medsplash", 0.25f, 0.1f, 0.25f),
      Sound("Bite", 1, 0.25f, 0.5f, {"Bite"}, 0.1f),
      Sound("Growl", 0, 1.0f, 1.5f, {"Arche1", "Arche2"}, 0.1f),
      Sound("Food", 0, 1.0f, 1.5f, {"Swallow"}, 0.1f),
      Sound("Die", 0, 1.0f, 1.5f, {"Arche3"}, 0.5f),
  };
  return rows;
}

// No spine or tail: the root pitches and yaws with the roll, the neck bends and the head twice over.
const std::vector<sp::BendTurn>& ArcheBends() {
  static const std::vector<sp::BendTurn> turns = {
      fin::RootPitch(3.0f),  fin::ChainBend("Neck0"),      fin::ChainBend("Neck1"),
      fin::ChainBend("Neck2"), fin::ChainBend("Head", false, 2.0f), fin::JawRecoil(),
  };
  return turns;
}

}  // namespace

const fin::FinRow& ArcheFin() {
  static const fin::FinRow row = [] {
    fin::FinRow r{{25.0f, 25.0f, 25.0f, 50.0f}, 1.0f};
    // Written without the species prefix, which the frame adds: "ToHide" is matched as
    // "Arche|ToHide".
    r.still_states = "ToHide ToHide-";
    r.walk_state = "Walk";
    // Read by FinSwimmerMove::SpeedFactor, which returns 5 during "Arche|Walk" and 1 in other
    // states.
    r.walk_factor = 5.0f;
    return r;
  }();
  return row;
}

const sp::SpeciesRows& ArcheRows() {
  // The AI and player chains need separate statics, since each species row keeps a pointer to its
  // own.
  static const std::vector<sp::ChainRow> chain = ArcheChain(false);
  static const sp::SpeciesRows row = [] {
    sp::SpeciesRows r = fin::AiRows("Arche|", "Root", {30.0f, 20.0f, false, 0.5f}, &chain, &ArcheSounds(),
                                    &ArcheBends(), {"Arche1", "Arche2", "Arche3"});
    // Replaces the 1, 2, 0, 0, 3, 0, 0 that AiRows filled in, so it has to come after that call;
    // the third and seventh entries differ.
    r.behaviour = {1, 2, 4, 0, 3, 0, 4};
    return r;
  }();
  return row;
}

const sp::SpeciesRows& ArcheMoveRows() {
  static const std::vector<sp::ChainRow> chain = ArcheChain(true);
  // No sound table is passed, so the row keeps the one derived from the AI row.
  static const sp::SpeciesRows row = fin::PlayerRows(ArcheRows(), {30.0f, 20.0f, false, 0.5f}, &chain);
  return row;
}

const sp::HarnessRow& ArcheMoveHarness() {
  static const sp::HarnessRow row =
      fin::SwimHarness("Swim- Swim SwimGrowl SwimAtk SwimGlide SwimFast SwimFastGrowl SwimFastAtk Walk", kMosaFastStates);
  return row;
}
