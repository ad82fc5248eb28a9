/*
 * Builds the tables the sprawling quadrupeds have in common and merges a member's own rows into
 * them. Sounds and chain put the shared rows first and the member's after, while the bends do the
 * reverse. Results are returned by value, so the member must store them and point its species rows
 * at them, which SprawlerRows does not do.
 */
#include "game/creatures/armoured_quadrupeds/sprawler.hpp"

using species::Angle;
using species::BendTurn;
using species::ChainRow;
using species::ClipPick;
using species::Push;
using species::SoundRow;
using species::Window;

species::SpeciesRows species::SprawlerRows(std::string_view prefix, std::array<int, 7> behaviour, HeadTurn head) {
  // Starts from the four-legged plan with a feet offset of 0, then overrides foot placement,
  // behaviour numbers and head turn.
  SpeciesRows r = FourLeggedWalkerRows(prefix, 0.0f);
  r.ik = Creature::IkType::Convex;
  r.behaviour = behaviour;
  r.head = head;
  return r;
}

std::vector<SoundRow> species::SprawlerSounds(float bite_volume, std::initializer_list<SoundRow> own) {
  std::vector<SoundRow> rows = {
      {"Sniff", 0, 1.0f, 1.25f, ClipPick::Random, {{{"Sniff2", 0.5f, 0.5f}}}},
      {"Food", 0, 1.0f, 1.25f, ClipPick::Random, {{{"Swallow", 0.75f, 0.75f}}}},
      {"Step",
       1,
       0.75f,
       1.25f,
       ClipPick::StepMedium,
       {{{"Waterflush", 0.25f, 0.5f}, {"Medsplash", 0.25f, 0.5f}, {"Medstep", 0.25f, 0.5f}}}},
      {"Die", 1, 1.0f, 1.25f, ClipPick::WaterOrLand, {{{"Largesplash"}, {"Largestep"}}}, true},
      {"Bite", 1, 0.75f, 1.0f, ClipPick::Random, {{{"Bite", bite_volume, bite_volume}}}},
  };
  rows.insert(rows.end(), own.begin(), own.end());
  return rows;
}

std::vector<BendTurn> species::SprawlerBends(float spine_y, std::initializer_list<BendTurn> first) {
  std::vector<BendTurn> v(first);
  // The whole angle goes to each of these four bones, not a share of it: HeadY 10 turns each by
  // -10.
  for (std::string_view b : {"Neck0", "Neck1", "Neck2", "Head"})
    v.push_back({b, 0, true, {}, {}, {Angle::HeadY, -1.0f}, {Angle::HeadX, -1.0f}});
  for (std::string_view b : {"Spine0", "Spine1", "Spine2", "Spine3"})
    v.push_back({b, 0, true, {}, {}, {Angle::SpineY, -spine_y}, {Angle::SpineX, -1.0f}});
  // The tail takes the spine's angles with the sign reversed, so it swings against the body: with
  // spine_y 0.5 and SpineY 20, a spine bone gets -10 and a tail bone 10.
  for (std::string_view b : {"Tail0", "Tail1", "Tail2", "Tail3", "Tail4", "Tail5", "Tail6", "Tail7", "Tail8"})
    v.push_back({b, 0, true, {}, {}, {Angle::SpineY, spine_y}, {Angle::SpineX, 1.0f}});
  // A row apart from the neck's "Head" row, because only the recoil carries alive_only.
  BendTurn jaw{"Head", 1, true, {}, {}, {Angle::LastHit, 1.0f}, {}};
  jaw.alive_only = true;
  v.push_back(jaw);
  return v;
}

std::vector<ChainRow> species::SprawlerChain(const SprawlerGait& g, std::initializer_list<ChainRow> own) {
  // A row's push covers all its cases, so "WalkAtk" moves at the running push and not the walking
  // one. The short steps and stepping bites match only below 0.7: at 0.6 they push and may sound,
  // at 0.8 they no longer match. The sidestep signs are crossed between the two sets, so
  // "Strafe1-" goes right with "Strafe2+".
  std::vector<ChainRow> rows = {
      {{{"Idle1A Idle2A"}}, Push::Zero, 0.0f},
      {{{g.deaths, Window::Any, 0, 0, kNoFlag, {{{"Atk", 1}, {"Die", 12}}}}},
       Push::Zero,
       0.0f,
       kOnReset,
       kSoundsUnlessDead},
      {{{"Walk", Window::Any, 0, 0, kNoFlag, {{{"Step", 6}, {"Step", 13}}}},
        {"WalkGrowl", Window::Any, 0, 0, kNoFlag, {{{"Growl", 2}, {"Step", 6}, {"Step", 13}}}},
        {"Step1 Step2 ToIdle1C", Window::Below, 0, 0.7f, kNoFlag, {{{"Step", g.step_slot}}}},
        {"StepAtk1 StepAtk2", Window::Below, 0, 0.7f, kOnAttack, {{{"Atk", 2}, {"Bite", 4}}}}},
       Push::Forward,
       g.walk},
      {{{"Run", Window::Any, 0, 0, kNoFlag, {{{"Step", 6}, {"Step", 13}}}},
        {"RunGrowl", Window::Any, 0, 0, kNoFlag, {{{"Growl", 2}, {"Step", 6}, {"Step", 13}}}},
        {"WalkAtk", Window::Any, 0, 0, kOnAttack, {{{"Atk", 2}, {"Bite", g.run_bite_slot}}}}},
       Push::Forward,
       g.run},
      {{{g.backing, Window::Any, 0, 0, kNoFlag, {{{"Step", 8}}}}}, Push::Backward, g.back},
      {{{"Strafe1- Strafe2+", Window::Any, 0, 0, kNoFlag, {{{"Step", 6}, {"Step", 13}}}}}, Push::Right, 8.0f},
      {{{"Strafe1+ Strafe2-", Window::Any, 0, 0, kNoFlag, {{{"Step", 6}, {"Step", 13}}}}}, Push::Left, 8.0f},
      {{{"EatA", Window::Any, 0, 0, kNoFlag, {{{"Food", 4}}}}}, Push::None, 0.0f, kOnReset | kIsConstrained},
      {{{"Idle2C", Window::Any, 0, 0, kNoFlag, {{{"Sniff", 1}}}}}, Push::None, 0.0f, kOnReset},
      {{{"Die1- Die2-", Window::Any, 0, 0, kNoFlag, {{{"Growl", 3}}}}}, Push::None, 0.0f, kIsConstrained, kClearDeadAfter},
  };
  rows.insert(rows.end(), own.begin(), own.end());
  return rows;
}
