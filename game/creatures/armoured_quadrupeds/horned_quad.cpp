/*
 * Assembles sounds, state chains, bends, rows and the player's harness for horned quadrupeds on
 * top of the four-legged walker's shared parts. A species passes a HornedVoice, which feeds both
 * its sound table and its pain clips, and picks one of two chains: the two-set chain, built for a
 * given walking force, or the one-set chain, which is fixed and shared. HornedQuadRows then ties
 * the chain, the sounds and the common bends together by address, and HornedQuadMoveRows derives
 * the player's rows from that result. Chain rows refer to sounds by name, so a sound renamed in
 * the table must be renamed in the chains as well.
 */
#include "game/creatures/armoured_quadrupeds/horned_quad.hpp"

using species::Angle;
using species::BendTurn;
using species::ChainRow;
using species::ClipPick;
using species::Push;
using species::SoundRow;
using species::Window;
namespace sp = species;

namespace {

// The shared eating and resting rows with the horned quadrupeds' growl sitting.
std::vector<ChainRow> eating_and_resting() {
  // SitGrowl is named in no other row of either chain that uses this list, so placing it after the
  // shared rows cannot hide another state.
  return sp::JoinedChain(
      {sp::FourLeggedEatingRows(),
       {{{{"SitGrowl", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}}}}}, Push::None, 0.0f, sp::kIsConstrained}}});
}

}  // namespace

// Turns a species' voice into its sound table. The chew, repose, sniff, step, slip and die ranges
// come from the voice, while the growl's stays at 1.0 to 1.25 for every species built here.
std::vector<SoundRow> species::HornedQuadSounds(const HornedVoice& v) {
  // Starts with every slot empty because a voice may have fewer clips than a sound row can hold.
  // It must not have more than kMaxClipsPerSound, as the loop below writes one slot per clip.
  std::array<ClipChoice, kMaxClipsPerSound> voice{};
  for (std::size_t i = 0; i < v.voice.size(); ++i) voice[i] = {v.voice[i]};
  // Clip order matters in the rows picked by surface: Step lists its two water clips before the
  // species' own step, and Slip and Die put the water clip first and the land clip second.
  // Swapping a pair would play the splash on dry ground.
  return {
      {"Chew", 0, v.chew.lo, v.chew.hi, ClipPick::Random, {{{"Chew", 0.5f, 0.5f}}}},
      {"Growl", 0, 1.0f, 1.25f, ClipPick::Random, voice},
      {"Repose", 0, v.repose.lo, v.repose.hi, ClipPick::Random, {{{"Idleherb", 0.25f, 0.25f}}}},
      {"Sniff", 0, v.sniff.lo, v.sniff.hi, ClipPick::Random, {{{"Sniff2", 0.25f, 0.25f}}}},
      {"Step",
       1,
       v.step_pitch.lo,
       v.step_pitch.hi,
       ClipPick::StepMedium,
       {{{"Waterflush", 0.25f, 0.5f}, {"Medsplash", 0.25f, 0.5f}, {v.step, 0.25f, 0.5f}}}},
      {"Slip", 1, v.slip.lo, v.slip.hi, ClipPick::WaterOrLand, {{{"Largesplash", 0.5f, 0.5f}, {"Slip", 0.5f, 0.5f}}}},
      {"Die", 1, v.die.lo, v.die.hi, ClipPick::WaterOrLand, {{v.die_water, v.die_land}}, true},
  };
}

// Returns a new chain on each call because the walking force varies by species. The caller has to
// store it somewhere lasting before giving its address to HornedQuadRows. The force applies to the
// walking row and to Step2 only; running, backing and strafing keep fixed pushes of 100, 10 and 8.
std::vector<ChainRow> species::HornedTwoSetChain(float walkForce) {
  // The order of the parts decides the stepping attacks, since StepAtk1 and StepAtk2 stand in two
  // rows. At 0.5 of the state the earlier row matches (above 0.3) and pushes zero; at 0.2 it does
  // not, and the running row pushes 100. With the two swapped, the running row would take the
  // whole attack. RunAtk2 matches only below 0.5, so in its second half no row here gives it a
  // push, a sound or the attack flag. The parts add up to 3 + 8 + 6 + 6 + 1 = 24 rows.
  return sp::JoinedChain(
      {sp::TwoSetStandingAndDeathRows(),
       {
           // The walking row: its pushed states, Step2 pushed only up to and with nt 0.8, Step1 never.
           {{{"WalkGrowl", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 1}, {"Step", 6}, {"Step", 13}}}},
             {"Walk", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 6}, {"Step", 13}}}},
             {"ToEatA ToEatC ToIdle2C", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 9}}}}},
            Push::Forward,
            walkForce},
           {{{"Step2", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 9}}}}},
            Push::Forward,
            walkForce,
            sp::kNoFlag,
            sp::kNoGuard,
            sp::NtAtMost(0.8f)},
           {{{"Step1", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 9}}}}}, Push::None},
           // The running row: a stepping attack stops pushing after its first third, the rest push 100.
           {{{"StepAtk1 StepAtk2", Window::Above, 0.3f, 0, sp::kOnAttack, {{{"Growl", 2}, {"Step", 3}, {"Step", 6}}}}},
            Push::Zero,
            0.0f,
            sp::kRollUpdate},
           {{{"Run", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 3}, {"Step", 6}}}},
             {"RunGrowl", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}, {"Step", 3}, {"Step", 6}}}},
             {"StepAtk1 StepAtk2 RunAtk1",
              Window::Any,
              0,
              0,
              sp::kOnAttack,
              {{{"Growl", 2}, {"Step", 3}, {"Step", 6}}}},
             {"RunAtk2", Window::Below, 0, 0.5f, sp::kOnAttack, {{{"Growl", 2}, {"Slip", 6}}}}},
            Push::Forward,
            100.0f,
            sp::kRollUpdate},
           {{{"Step1- Step2- ToSit1 ToIdle1C ToIdle1D", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 9}}}}},
            Push::Backward,
            10.0f},
           {{{"Strafe1- Strafe2+", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 5}, {"Step", 12}}}}}, Push::Right, 8.0f},
           {{{"Strafe1+ Strafe2-", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 5}, {"Step", 12}}}}}, Push::Left, 8.0f},
       },
       eating_and_resting(),
       {
           {{{"Idle1B", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}, {"Slip", 3}}}}}},
           {{{"Idle1C", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}, {"Step", 5}, {"Step", 6}, {"Sniff", 9}}}}}},
           {{{"Idle1D", Window::Any, 0, 0, sp::kNoFlag, {{{"Sniff", 1}, {"Growl", 4}, {"Step", 9}, {"Step", 11}}}}}},
           {{{"Idle2B", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}, {"Slip", 3}}}}}},
           {{{"Idle2C", Window::Any, 0, 0, sp::kNoFlag, {{{"Sniff", 1}}}}}, Push::None, 0.0f, sp::kOnReset},
           {{{"IdleAtk1 IdleAtk2", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}, {"Step", 5}, {"Step", 6}}}}},
            Push::None,
            0.0f,
            sp::kOnAttack},
       },
       sp::TwoSetGettingUpRows()});
}

// Takes no arguments, so one static chain serves every species that uses it, and a change here
// reaches them all.
const std::vector<ChainRow>& species::HornedOneSetChain() {
  // Here each state is named in just one row, so the order of the rows decides nothing, unlike in
  // the two-set chain. Walking pushes 15 both forward and backward, running 80. RunAtk2 again
  // counts only in its first half. Death and getting up are written out here because the shared
  // rows name Die1 and Die2, while this layout has a single Die, whose reverse clears the dead
  // state.
  static const std::vector<ChainRow> rows = sp::JoinedChain(
      {{
           {{{"IdleA"}}, Push::Zero, 0.0f},
           {{{"Die", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}, {"Die", 12}}}}},
            Push::Zero,
            0.0f,
            sp::kOnReset | sp::kIsConstrained,
            sp::kSoundsUnlessDead},
           {{{"WalkGrowl", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 1}, {"Step", 6}, {"Step", 13}}}},
             {"Walk", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 6}, {"Step", 13}}}}},
            Push::Forward,
            15.0f},
           {{{"Run", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 3}, {"Step", 6}}}},
             {"RunGrowl", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}, {"Step", 3}, {"Step", 6}}}},
             {"RunAtk1", Window::Any, 0, 0, sp::kOnAttack, {{{"Growl", 2}, {"Step", 3}, {"Step", 6}}}},
             {"RunAtk2", Window::Below, 0, 0.5f, sp::kOnAttack, {{{"Growl", 2}, {"Slip", 6}}}}},
            Push::Forward,
            80.0f,
            sp::kRollUpdate},
           {{{"Walk-", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 4}, {"Step", 11}}}},
             {"WalkGrowl-", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 1}, {"Step", 4}, {"Step", 11}}}}},
            Push::Backward,
            15.0f},
           {{{"Strafe-", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 5}, {"Step", 12}}}}}, Push::Right, 8.0f},
           {{{"Strafe+", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 5}, {"Step", 12}}}}}, Push::Left, 8.0f},
       },
       eating_and_resting(),
       {
           {{{"ToSit-"}}, Push::None, 0.0f, sp::kIsConstrained},
           {{{"IdleB", Window::Any, 0, 0, sp::kNoFlag, {{{"Sniff", 2}, {"Sniff", 5}, {"Sniff", 8}}}}},
            Push::None,
            0.0f,
            sp::kOnReset | sp::kIsConstrained},
           {{{"IdleC", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}, {"Step", 5}, {"Step", 6}, {"Sniff", 9}}}}}},
           {{{"IdleD", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}, {"Slip", 3}}}}}},
           {{{"IdleE", Window::Any, 0, 0, sp::kNoFlag, {{{"Sniff", 1}, {"Growl", 4}, {"Step", 9}, {"Step", 11}}}}}},
           {{{"IdleAtk", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}, {"Step", 5}, {"Step", 6}}}}},
            Push::None,
            0.0f,
            sp::kOnAttack},
           {{{"Die-", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 3}}}}},
            Push::None,
            0.0f,
            sp::kIsConstrained,
            sp::kClearDeadAfter},
       }});
  return rows;
}

const std::vector<BendTurn>& species::HornedQuadBends() {
  // The nine tail bones turn against the spine: a SpineX of 4 gives each Spine bone 4 and each
  // Tail bone -4. No turns are passed for the place before the legs, so the leg turns follow the
  // tail directly.
  static const std::vector<BendTurn> turns =
      FourLeggedWalkerBends({{"Tail0", 0, true, {}, {}, {}, {Angle::SpineX, -1.0f}},
                             {"Tail1", 0, true, {}, {}, {}, {Angle::SpineX, -1.0f}},
                             {"Tail2", 0, true, {}, {}, {}, {Angle::SpineX, -1.0f}},
                             {"Tail3", 0, true, {}, {}, {}, {Angle::SpineX, -1.0f}},
                             {"Tail4", 0, true, {}, {}, {}, {Angle::SpineX, -1.0f}},
                             {"Tail5", 0, true, {}, {}, {}, {Angle::SpineX, -1.0f}},
                             {"Tail6", 0, true, {}, {}, {}, {Angle::SpineX, -1.0f}},
                             {"Tail7", 0, true, {}, {}, {}, {Angle::SpineX, -1.0f}},
                             {"Tail8", 0, true, {}, {}, {}, {Angle::SpineX, -1.0f}}});
  return turns;
}

// The chain and sound tables are kept as pointers, not copied, so both must outlive the returned
// rows. Pass the same voice that built the sound table, or the pain clips will not match the
// growls.
species::SpeciesRows species::HornedQuadRows(std::string_view prefix, float feetOffsetPerSize,
                                             const std::vector<ChainRow>* chain, const std::vector<SoundRow>* sounds,
                                             const HornedVoice& v) {
  SpeciesRows r = FourLeggedWalkerRows(prefix, feetOffsetPerSize);
  r.behaviour = {1, 2, 3, 4, 5, 6, 7};
  r.head = {55.0f, 0.0f, true, 0.5f};
  r.chain = chain;
  r.sounds = sounds;
  r.bends = &HornedQuadBends();
  // Pain draws on the same clips, in the same order, as the "Growl" row.
  r.pain.assign(v.voice.begin(), v.voice.end());
  r.roll_gain = 10.0f;
  r.roll_limit = 20.0f;
  r.roll_rate = 0.1f;
  return r;
}

// Works on a copy, so the AI rows stay as they are. Only the head's maxX is replaced after the
// player's rows are derived; the tables behind the pointers are not rebuilt.
species::SpeciesRows species::HornedQuadMoveRows(const SpeciesRows& ai, float maxX) {
  SpeciesRows r = PlayerRowsOf(ai);
  r.head.maxX = maxX;
  return r;
}

species::HarnessRow species::HornedHarness(std::string_view locomotion, CameraGate gate, float slow) {
  // The run states are the same for all horned species and the audio source is always filled; a
  // species chooses only its locomotion states, camera gate and slow factor.
  return FourLeggedHarness(locomotion, kHornedRunStates, gate, slow, true);
}
