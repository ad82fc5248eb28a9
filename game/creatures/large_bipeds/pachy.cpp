/*
 * Holds the data of one two-legged species: which clip states push the body and cue sounds, which
 * clips answer those cues, and which angles turn the bones. Names join the tables, since a cue in
 * a chain row is also the name of a sound row. The player's row starts from the AI's and then
 * takes its own head limit and chain. The tables are function-local statics, built on first use
 * and shared by reference.
 */
#include "game/creatures/large_bipeds/pachy.hpp"

using species::Angle;
using species::BendTurn;
using species::ChainRow;
using species::ClipPick;
using species::Push;
using species::SoundRow;
using species::Window;
namespace sp = species;

namespace {

// Both chains come from this one list, so an edit to a row reaches the AI and the player alike.
// Only the Growl cue of RunGrowl varies: with runGrowlSlot 2 the state cues Step at 4 and 12 and
// Growl at 2. Each cue name used here has a row in PachySounds, so rename the two together.
std::vector<ChainRow> pachy_chain(int runGrowlSlot) {
  return {
      {{{"IdleA"}}, Push::Zero, 0.0f},
      {{{"Die", Window::Any, 0, 0, sp::kNoFlag, {{{"Atk", 1}, {"Die", 12}}}}}, Push::Zero, 0.0f, sp::kOnReset,
       sp::kSoundsUnlessDead},
      {{{"WalkGrowl", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 1}, {"Step", 6}, {"Step", 13}}}},
        {"Walk", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 6}, {"Step", 13}}}}},
       Push::Forward, 48.0f},
      {{{"RunGrowl", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 4}, {"Step", 12}, {"Growl", runGrowlSlot}}}},
        {"Run", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 4}, {"Step", 12}}}},
        {"RunAtk", Window::Below, 0, 0.6f, sp::kOnAttack, {{{"Step", 4}, {"Step", 12}, {"Atk", 3}}}}},
       Push::Forward, 128.0f, sp::kRollUpdate},
      {{{"WalkGrowl-", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 4}, {"Step", 12}, {"Growl", 1}}}},
        {"Walk-", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 4}, {"Step", 12}}}}},
       Push::Backward, 40.0f},
      {{{"Strafe-", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 4}, {"Step", 10}}}}}, Push::Right, 20.0f},
      {{{"Strafe+", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 4}, {"Step", 10}}}}}, Push::Left, 20.0f},
      {{{"IdleAtk", Window::Any, 0, 0, sp::kNoFlag, {{{"Atk", 2}, {"Step", 3}}}}}, Push::Zero, 0.0f, sp::kOnAttack},
      {{{"EatA", Window::Any, 0, 0, sp::kNoFlag, {{{"Chew", 10}}}}}},
      {{{"EatB", Window::Any, 0, 0, sp::kNoFlag, {{{"Chew", 1}, {"Chew", 4}, {"Chew", 8}, {"Chew", 12}}}}}},
      {{{"EatC"}}, Push::None, 0.0f, sp::kOnReset},
      {{{"ToSleep"}}, Push::None, 0.0f, sp::kOnReset | sp::kIsConstrained},
      {{{"Sleep", Window::Any, 0, 0, sp::kNoFlag, {{{"Repose", 2}}}}}, Push::None, 0.0f,
       sp::kOnReset | sp::kIsConstrained},
      {{{"ToSleep-", Window::Any, 0, 0, sp::kNoFlag, {{{"Sniff", 1}}}}}, Push::None, 0.0f, sp::kIsConstrained},
      {{{"IdleB", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}}}}}},
      {{{"IdleC", Window::Any, 0, 0, sp::kNoFlag, {{{"Sniff", 1}}}}}, Push::None, 0.0f, sp::kOnReset},
      {{{"IdleD", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}}}}}},
      {{{"Die-", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 3}}}}}, Push::None, 0.0f, sp::kIsConstrained,
       sp::kClearDeadAfter},
  };
}

}  // namespace

const std::vector<ChainRow>& PachyChain() {
  static const std::vector<ChainRow> rows = pachy_chain(1);
  return rows;
}

const std::vector<ChainRow>& PachyMoveChain() {
  // A second static list, because the AI's row keeps pointing at the first one.
  static const std::vector<ChainRow> rows = pachy_chain(2);
  return rows;
}

const std::vector<SoundRow>& PachySounds() {
  // Growl and Atk divide the four voice clips between them, two each, while the pain list in
  // PachyRows names all four.
  static const std::vector<SoundRow> rows = {
      {"Growl", 0, 1.0f, 1.25f, ClipPick::Random, {{{"Pachy1"}, {"Pachy3"}}}},
      {"Atk", 0, 1.0f, 1.25f, ClipPick::Random, {{{"Pachy2"}, {"Pachy4"}}}},
      {"Repose", 0, 1.0f, 1.25f, ClipPick::Random, {{{"Idleherb", 0.25f, 0.25f}}}},
      {"Chew", 0, 1.0f, 1.25f, ClipPick::Random, {{{"Chew", 0.5f, 0.5f}}}},
      {"Die", 1, 1.0f, 1.25f, ClipPick::WaterOrLand, {{{"Medsplash"}, {"Medstep"}}}, true},
      {"Step", 1, 0.75f, 1.25f, ClipPick::StepMedium,
       {{{"Waterflush", 0.25f, 0.5f}, {"Medsplash", 0.25f, 0.5f}, {"Medstep", 0.25f, 0.5f}}}},
      {"Sniff", 0, 1.25f, 1.5f, ClipPick::Random, {{{"Sniff2", 0.5f, 0.5f}}}},
  };
  return rows;
}

const std::vector<BendTurn>& PachyBends() {
  static const std::vector<BendTurn> turns = [] {
    std::vector<BendTurn> v;
    // The same two head angles, with the same signs, drive the spine here and the neck below; the
    // neck entries add the twist in the slot between them.
    for (std::string_view b : {"Spine0", "Spine1", "Spine2"})
      v.push_back({b, 0, true, {}, {Angle::HeadY, -1.0f}, {}, {Angle::HeadX, 1.0f}});
    for (std::string_view b : {"Neck0", "Neck1", "Neck2", "Head"})
      v.push_back({b, 0, true, {}, {Angle::HeadY, -1.0f}, {Angle::NeckTwist, 1.0f}, {Angle::HeadX, 1.0f}});
    for (std::string_view b : {"Tail2", "Tail3", "Tail4", "Tail5", "Tail6"})
      v.push_back({b, 0, true, {}, {}, {}, {Angle::SpineX, -1.0f}});
    // Both hips take the roll with the same sign, so they turn the same way.
    for (std::string_view b : {"Right_Hips", "Left_Hips"}) v.push_back({b, 0, true, {}, {Angle::Roll, -1.0f}});
    // Head already has an entry from the neck loop. This second one carries the hit recoil alone
    // and differs in its second field, 1 instead of 0.
    v.push_back({"Head", 1, true, {}, {Angle::LastHit, -1.0f}, {}, {}, true});
    return v;
  }();
  return turns;
}

const species::SpeciesRows& PachyRows() {
  static const species::SpeciesRows row = [] {
    species::SpeciesRows r = species::WalkingBipedRows("Pachy|");
    // Three idles, not four: the fourth slot is empty.
    r.behaviour = {1, 2, 3, 0, 4, 5, 6};
    // The row holds addresses, not copies. They stay valid because each table is a static that
    // outlives this call.
    r.chain = &PachyChain();
    r.sounds = &PachySounds();
    r.bends = &PachyBends();
    r.pain = {"Pachy1", "Pachy2", "Pachy3", "Pachy4"};
    r.roll_gain = 10.0f;
    r.roll_limit = 30.0f;
    return r;
  }();
  return row;
}

const species::SpeciesRows& PachyMoveRows() {
  static const species::SpeciesRows row = [] {
    species::SpeciesRows r = species::PlayerRowsOf(PachyRows());
    r.head.maxX = 35.0f;
    // Without this line the row would carry no reference to the player's list, and its running
    // growl slot of 2 would go unused.
    r.chain = &PachyMoveChain();
    return r;
  }();
  return row;
}

const species::HarnessRow& PachyMoveHarness() {
  // The run states must also stand in the first list, because the harness tests that list before
  // it looks for a run. A state in neither, such as IdleAtk, gets no push and has its horizontal
  // velocity cleared. Gate A refuses a stick at (0, -1), so a camera-relative run toward the
  // viewer gets the slow factor 0.3.
  static const species::HarnessRow row{"Strafe+ Strafe- Walk WalkGrowl Walk- WalkGrowl- Run RunGrowl RunAtk",
                                       "Run RunGrowl RunAtk", 0.2f, species::CameraGate::A, 0.3f, 0.3f, 0.5f, 0.3f,
                                       true};
  return row;
}
