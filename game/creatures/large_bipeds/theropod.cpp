/*
 * Holds the tables shared by the walking theropods and the helpers that adapt them to one species.
 * The chain, bends and sounds are constant statics built on first call; TheropodRows stores their
 * addresses in a species row, so one change to the chain or bends reaches every species that uses
 * them. A species varies them through copies: TheropodSounds puts its voice clips over the sound
 * table, and TheropodChainPushes replaces forces in a chain passed by value.
 */
#include "game/creatures/large_bipeds/theropod.hpp"

using species::Angle;
using species::BendTurn;
using species::ChainCase;
using species::ChainRow;
using species::ClipPick;
using species::Push;
using species::SoundRow;
using species::Window;
namespace sp = species;

// A state listed in two rows is split by its time window. Step1+ at t = 0.7 stops at the fourth
// row and gets no push, while at t = 0.3 it falls through to the fifth and is pushed forward with
// 50. StepAtk1 at t = 0.55 lies inside the 0.6 window of the run row, yet the fourth row has
// already taken it. TheropodChainPushes addresses rows by position, so inserting or moving a row
// among the first nine means changing its indices too.
const std::vector<ChainRow>& TheropodWalkerChain() {
  // Order matters: the first matching row acts (the StepAtk states reach row 6 only at t <= 0.5).
  static const std::vector<ChainRow> rows = {
      {{{"Idle1A Idle2A"}}, Push::Zero, 0.0f},
      {{{"Die1", Window::Any, 0, 0, sp::kNoFlag, {{{"Atk", 2}, {"Die", 12}}}}}, Push::Zero, 0.0f, sp::kOnReset,
       sp::kSoundsUnlessDead},
      {{{"Die2", Window::Any, 0, 0, sp::kNoFlag, {{{"Atk", 2}, {"Die", 10}}}}}, Push::Zero, 0.0f, sp::kOnReset,
       sp::kSoundsUnlessDead},
      {{{"Step1+ Step2+ ToIdle1C ToIdle2B ToIdle2D ToEatA ToEatC StepAtk1 StepAtk2", Window::Above, 0.5f, 0,
         sp::kNoFlag, {{{"Step", 9}}}}},
       Push::None},
      {{{"WalkGrowl", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 1}, {"Step", 6}, {"Step", 13}}}},
        {"Walk", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 6}, {"Step", 13}}}},
        {"Step1+ Step2+ ToIdle2B ToIdle1C ToIdle2D ToEatA ToEatC", Window::Below, 0, 0.5f, sp::kNoFlag,
         {{{"Step", 8}, {"Step", 12}}}}},
       Push::Forward, 50.0f},
      {{{"RunGrowl", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 1}, {"Step", 6}, {"Step", 13}}}},
        {"Run", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 6}, {"Step", 13}}}},
        {"StepAtk1 StepAtk2", Window::Below, 0, 0.6f, sp::kOnAttack, {{{"Atk", 2}, {"Bite", 5}}}},
        {"WalkAtk1 WalkAtk2", Window::Any, 0, 0, sp::kOnAttack,
         {{{"Atk", 2}, {"Step", 6}, {"Bite", 9}, {"Step", 13}}}}},
       Push::Forward, 128.0f, sp::kRollUpdate},
      {{{"Step1- Step2- ToSleep2", Window::Between, 0.4f, 0.8f, sp::kNoFlag, {{{"Step", 12}}}}}, Push::Backward,
       50.0f},
      {{{"Strafe1- Strafe2+", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 6}, {"Step", 13}}}}}, Push::Right, 25.0f},
      {{{"Strafe1+ Strafe2-", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 6}, {"Step", 13}}}}}, Push::Left, 25.0f},
      {{{"IdleAtk1 IdleAtk2", Window::Any, 0, 0, sp::kNoFlag, {{{"Atk", 1}, {"Step", 3}, {"Bite", 6}}}}},
       Push::Zero, 0.0f, sp::kOnAttack},
      {{{"EatA", Window::Any, 0, 0, sp::kNoFlag, {{{"Food", 4}, {"Bite", 5}}}}}, Push::None, 0.0f,
       sp::kOnReset | sp::kIsConstrained},
      {{{"EatB EatC"}}, Push::None, 0.0f, sp::kOnReset | sp::kIsConstrained},
      {{{"Sleep", Window::Any, 0, 0, sp::kNoFlag, {{{"Repose", 2}}}}}, Push::None, 0.0f,
       sp::kOnReset | sp::kIsConstrained},
      {{{"ToSleep1 ToSleep2"}}, Push::None, 0.0f, sp::kOnReset | sp::kIsConstrained},
      {{{"ToIdle2A", Window::Any, 0, 0, sp::kNoFlag, {{{"Sniff", 1}}}}}},
      {{{"Idle1B", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}}}}}},
      {{{"Idle1C", Window::Any, 0, 0, sp::kNoFlag, {{{"Sniff", 4}, {"Sniff", 7}, {"Sniff", 10}}}}}},
      {{{"Idle2B", Window::Any, 0, 0, sp::kNoFlag, {{{"Bite", 4}, {"Bite", 6}, {"Bite", 8}}}}}, Push::None, 0.0f,
       sp::kOnReset},
      {{{"Idle2C", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}}}}}},
      {{{"Idle2D", Window::Any, 0, 0, sp::kNoFlag, {{{"Atk", 2}}}}}, Push::None, 0.0f, sp::kOnReset},
      {{{"Die1- Die2-", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 3}}}}}, Push::None, 0.0f, sp::kIsConstrained,
       sp::kClearDeadAfter},
  };
  return rows;
}

// The list holds 20 turns: two on each of six spine, neck and head bones, one on each of five tail
// bones, one on each hip, and the hit recoil on the head.
const std::vector<BendTurn>& TheropodWalkerBends() {
  static const std::vector<BendTurn> turns = [] {
    std::vector<BendTurn> v;
    const engine::Vec3 fwd{0, 0, 1}, right{1, 0, 0};
    for (std::string_view b : {"Spine0", "Spine2", "Neck0", "Neck1", "Neck2", "Head"}) {
      // Each bone gets the whole head angle, not a sixth of it. HeadX comes before HeadY on every
      // bone, and since rotations about different axes do not commute, swapping them would change
      // the pose.
      v.push_back({b, 0, false, fwd, {Angle::HeadX, 1.0f}});
      v.push_back({b, 0, false, right, {Angle::HeadY, -1.0f}});
    }
    for (std::string_view b : {"Tail2", "Tail3", "Tail4", "Tail5", "Tail6"})
      v.push_back({b, 0, false, fwd, {Angle::SpineX, -1.0f}});
    for (std::string_view b : {"Right_Hips", "Left_Hips"}) v.push_back({b, 0, true, {}, {Angle::Roll, -1.0f}});
    v.push_back({"Head", 1, true, {}, {Angle::LastHit, 1.0f}, {}, {}, true});
    return v;
  }();
  return turns;
}

// Rows are keyed by the event names used in the chain, such as Step or Bite, so renaming an event
// means changing both tables. WaterOrLand and StepMedium rows list their water clips before the
// land ones.
const std::vector<SoundRow>& TheropodSoundTable() {
  static const std::vector<SoundRow> rows = {
      {"Growl", 0, 1.0f, 1.25f, ClipPick::Random},
      {"Bite", 1, 0.5f, 0.75f, ClipPick::Random, {{{"Bite", 2.0f, 2.0f}}}},
      {"Repose", 0, 0.75f, 1.25f, ClipPick::Random, {{{"Idlecarn", 0.25f, 0.25f}}}},
      {"Die", 1, 1.0f, 1.25f, ClipPick::WaterOrLand, {{{"Largesplash"}, {"Largestep"}}}, true},
      {"Step", 1, 0.75f, 1.25f, ClipPick::StepMedium,
       {{{"Waterflush", 0.25f, 0.5f}, {"Largesplash", 0.25f, 0.5f}, {"Bigstep", 0.25f, 0.5f}}}},
      {"Atk", 0, 0.75f, 1.75f, ClipPick::Random},
      {"Sniff", 0, 1.0f, 1.25f, ClipPick::Random, {{{"Sniff1", 0.5f, 0.5f}}}},
      {"Food", 0, 1.0f, 1.25f, ClipPick::Random, {{{"Swallow", 0.5f, 0.5f}}}},
  };
  return rows;
}

// Returns a new table and leaves the shared one untouched. The caller has to store the result,
// usually in a static, before giving its address to TheropodRows.
std::vector<SoundRow> TheropodSounds(std::initializer_list<species::ClipOverride> voice) {
  return species::WithClips(TheropodSoundTable(), voice);
}

// Only the pointer to sounds is kept, so the vector must live as long as the returned row; a
// temporary would leave it dangling.
species::SpeciesRows TheropodRows(std::string_view prefix, const std::vector<SoundRow>* sounds,
                                  std::vector<std::string_view> pain) {
  // The walking-biped defaults come first, because the assignments below override some of their
  // fields.
  species::SpeciesRows r = species::WalkingBipedRows(prefix);
  r.behaviour = {1, 2, 3, 4, 5, 6, 7};
  r.chain = &TheropodWalkerChain();
  r.sounds = sounds;
  r.bends = &TheropodWalkerBends();
  r.pain = std::move(pain);
  return r;
}

std::vector<ChainRow> TheropodChainPushes(std::vector<ChainRow> chain, float walk, float run, float back,
                                          float strafe) {
  // Indices count from zero, so chain[4] is the fifth row. The chain must have at least nine rows
  // in the walker order, as nothing checks its size.
  chain[4].force = walk;
  // The force belongs to the whole row, so it also drives the early part of the Step1+ and Step2+
  // states.
  chain[5].force = run;
  // The StepAtk and WalkAtk states share this row, so a new run force changes their lunge as well.
  chain[6].force = back;
  // ToSleep2 is in this row too and takes the same backward force between t = 0.4 and 0.8.
  chain[7].force = strafe;
  chain[8].force = strafe;
  return chain;
}

// Appends to the list without clearing it, so turns already there stay ahead of the new ones, and
// calling it twice with the same bones doubles the turn.
void AddHeadTurns(std::vector<BendTurn>& turns, std::initializer_list<std::string_view> bones, engine::Vec3 x_axis,
                  float x_scale, engine::Vec3 y_axis, float y_scale) {
  for (std::string_view b : bones) {
    turns.push_back({b, 0, false, x_axis, {Angle::HeadX, x_scale}});
    turns.push_back({b, 0, false, y_axis, {Angle::HeadY, y_scale}});
  }
}

void AddTailTurns(std::vector<BendTurn>& turns, const std::vector<std::string_view>& bones, engine::Vec3 axis,
                  float scale) {
  // Every bone receives the full scaled angle: with scale -1, a SpineX of 10 turns each listed
  // bone by -10.
  for (std::string_view b : bones) turns.push_back({b, 0, false, axis, {Angle::SpineX, scale}});
}
