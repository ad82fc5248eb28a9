/*
 * Builds the chain, sounds, bends and AI rows of the ornithopod rearers from a few options. A
 * species keeps the results of Chain, Sounds and Bends in lasting tables and hands their addresses
 * to AiRows. The chain names sound events that the sound table must define, so a Variant whose
 * call is "Call" needs Sounds with `call` true.
 */
#include "game/creatures/rearing_quadrupeds/ornithopod_rearer.hpp"

#include <cstddef>

using species::Angle;
using species::BendTurn;
using species::ChainRow;
using species::Push;
using species::Window;
namespace sp = species;

// Push and flags belong to a whole row, while sound calls belong to each clip entry. States that
// need another push or flag therefore get a row of their own, as ToRise1- and ToRise2- do for
// drop_resets.
std::vector<ChainRow> ornithopod::Chain(const Variant& v) {
  const sp::SoundCall step5{"Step", 5}, step12{"Step", 12}, step9{"Step", 9};
  ChainRow run{{{"Run", Window::Any, 0, 0, sp::kNoFlag, {{step5, step12}}},
                {"RunGrowl", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}, step5, step12}}}},
               Push::Forward,
               80.0f,
               sp::kRollUpdate};
  // The run row is built apart from the list so that this Variant switch can be set on it.
  run.player_pushes = v.player_runs;
  std::vector<ChainRow> rows = sp::TwoSetStandingAndDeathRows();
  // Step2's limit of 0.8 lets it push at nt 0.5 but not at 0.9 or 1.3.
  rows.insert(rows.end(), {
      {{{"Walk", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 6}, {"Step", 13}}}},
        {"WalkGrowl", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 1}, {"Step", 6}, {"Step", 13}}}},
        {"ToEatA ToEatC ToIdle1D", Window::Any, 0, 0, sp::kNoFlag, {{step9}}}},
       Push::Forward,
       15.0f},
      // A repeating Step2 counts its cycles in nt's whole part: only its first cycle pushes.
      {{{"Step2", Window::Any, 0, 0, sp::kNoFlag, {{step9}}}},
       Push::Forward,
       15.0f,
       sp::kNoFlag,
       sp::kNoGuard,
       sp::NtAtMost(0.8f)},
      {{{"Step1", Window::Any, 0, 0, sp::kNoFlag, {{step9}}}}},
      run,
      {{{"Step1- Step2- ToSit1", Window::Any, 0, 0, sp::kNoFlag, {{step9}}}}, Push::Backward, 15.0f},
      {{{"Strafe1+ Strafe2+", Window::Any, 0, 0, sp::kNoFlag, {{step5, step12}}}}, Push::Right, 8.0f},
      {{{"Strafe1- Strafe2-", Window::Any, 0, 0, sp::kNoFlag, {{step5, step12}}}}, Push::Left, 8.0f},
      {{{"EatA", Window::Any, 0, 0, sp::kNoFlag, {{{"Chew", 10}}}},
        {"EatB", Window::Any, 0, 0, sp::kNoFlag, {{{"Chew", 1}, {"Chew", 4}, {"Chew", 8}, {"Chew", 12}}}},
        {"Idle1B Idle2B", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}}}},
        {"Idle1C", Window::Any, 0, 0, sp::kNoFlag, {{{v.call, 1}}}},
        {"Idle2C", Window::Any, 0, 0, sp::kNoFlag, {{{v.call, 2}}}}}},
      {{{"EatC"}, {"Idle1D", Window::Any, 0, 0, sp::kNoFlag, {{{"Sniff", 1}}}}}, Push::None, 0.0f, sp::kOnReset},
      {{{"ToSit SitIdle"}, {"SitGrowl", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}}}}},
       Push::None,
       0.0f,
       sp::kIsConstrained},
      {{{"Sleep", Window::Any, 0, 0, sp::kNoFlag, {{{"Repose", 2}}}}},
       Push::None,
       0.0f,
       sp::kOnReset | sp::kIsConstrained},
      {{{"ToRise1 ToRise2", Window::Any, 0, 0, sp::kNoFlag, {{{"Sniff", 3}, {"Growl", 1}}}},
        {"Rise1Idle Rise2Idle"},
        {"Rise1Growl", Window::Any, 0, 0, sp::kNoFlag, {{{v.call, 1}}}},
        {"Rise2Growl", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 1}}}}},
       Push::None,
       0.0f,
       sp::kOnReset},
      {{{"ToRise1- ToRise2-", Window::Any, 0, 0, sp::kNoFlag, {{{"Hit", 7}}}}},
       Push::None,
       0.0f,
       v.drop_resets ? sp::kOnReset : sp::kNoFlag},
  });
  rows.insert(rows.end(), sp::TwoSetGettingUpRows().begin(), sp::TwoSetGettingUpRows().end());
  return rows;
}

std::vector<sp::SoundRow> ornithopod::Sounds(std::initializer_list<std::string_view> voice, bool call) {
  const std::vector<std::string_view> v(voice);
  // With `call`, four names are needed, and at() throws if there are fewer: Para1 and Para2 go to
  // "Growl", Para3 and Para4 to "Call". Without it the whole list goes to "Growl".
  std::vector<sp::SoundRow> rows = call ? rearing::BaseSounds("Medsplash", "Medstep", 1.0f, {v.at(0), v.at(1)})
                                        : rearing::BaseSounds("Medsplash", "Medstep", 1.0f, voice);
  if (call) {
    sp::SoundRow c{"Call", 0, 1.0f, 1.25f, sp::ClipPick::Random, {{{v.at(2)}, {v.at(3)}}}};
    // Draws the clip before the pitch, as the "Growl" row does.
    c.draw_first = true;
    rows.push_back(c);
  }
  rows.push_back(rearing::VoiceRow("Sniff", "Sniff2", 0.5f));
  rows.push_back(rearing::VoiceRow("Chew", "Chew", 0.5f));
  rows.push_back(rearing::VoiceRow("Repose", "Idleherb", 0.25f));
  return rows;
}

std::vector<BendTurn> ornithopod::Bends(Neck neck) {
  std::vector<BendTurn> v;
  // Fills in the fields these bends have in common; `none` leaves an axis without a term.
  auto turn = [&](std::string_view b, sp::AngleTerm x, sp::AngleTerm y, sp::AngleTerm z) {
    v.push_back({b, 0, true, {}, x, y, z});
  };
  const sp::AngleTerm none{}, spine{Angle::SpineX, 1.0f}, hx{Angle::HeadX, 1.0f}, hy{Angle::HeadY, 1.0f};
  for (std::string_view b : {"Spine0", "Spine1", "Spine2", "Spine3", "Spine4"}) turn(b, none, none, spine);
  // There is no default case: a new Neck value would get spine, tail and limb bends but no neck
  // turn until it has a case here.
  switch (neck) {
    case Neck::A:
      for (std::string_view b : {"Neck0", "Neck1"}) turn(b, hy, hx, hx);
      for (std::string_view b : {"Neck2", "Neck3"}) turn(b, none, hx, hx);
      // The nod grows towards the head: a HeadY of 4 gives 4 on Neck0 and Neck1 and 12 on the
      // head.
      turn("Head", {Angle::HeadY, 3.0f}, none, none);
      break;
    case Neck::B:
      for (std::string_view b : {"Neck0", "Neck1"}) turn(b, none, hx, hx);
      turn("Neck2", hy, hx, hx);
      // Here the nod starts at Neck2: a HeadY of 4 gives 4, then 6 on Neck3 and 8 on the head.
      turn("Neck3", {Angle::HeadY, 1.5f}, hx, hx);
      turn("Head", {Angle::HeadY, 2.0f}, hx, hx);
      break;
    case Neck::C:
      // The nod is even over all five bones, and the third axis follows NeckTwist instead of
      // HeadX.
      for (std::string_view b : {"Neck0", "Neck1", "Neck2", "Neck3", "Head"}) turn(b, hy, hx, {Angle::NeckTwist, 1.0f});
      break;
  }
  // The tail turns against the spine: a SpineX of 10 gives +10 on each spine bone and -10 on each
  // tail bone.
  for (std::string_view b : {"Tail0", "Tail1", "Tail2", "Tail3", "Tail4", "Tail5", "Tail6", "Tail7", "Tail8"})
    turn(b, none, none, {Angle::SpineX, -1.0f});
  for (std::string_view b : {"Right_Hips", "Left_Hips", "Right_Arm0"}) turn(b, {Angle::Roll, -1.0f}, none, none);
  // Takes the roll on another axis and with the opposite sign, so it cannot join the loop above.
  turn("Left_Arm1", none, {Angle::Roll, 1.0f}, none);
  // A second entry for the head, apart from its look turn, because it follows the last hit.
  v.push_back({"Head", 1, true, {}, {Angle::LastHit, -1.0f}, {}, {}, true});
  return v;
}

sp::SpeciesRows ornithopod::AiRows(std::string_view prefix, const std::vector<ChainRow>* chain,
                                   const std::vector<sp::SoundRow>* sounds, const std::vector<BendTurn>* bends,
                                   std::vector<std::string_view> pain, bool lean_tenth) {
  sp::SpeciesRows r =
      rearing::Rows(prefix, -0.5f, {1, 2, 3, 4, 5, 6, 7}, 50.0f, 0.5f, chain, sounds, bends, std::move(pain));
  // The flag is inverted: without lean_tenth the body's turn rate drives the lean, and with it the
  // 0.1 set by rearing::Rows applies.
  r.roll_rate_turn = !lean_tenth;
  return r;
}
