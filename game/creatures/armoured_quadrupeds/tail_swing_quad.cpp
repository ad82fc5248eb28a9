/*
 * Turns a member's traits into the tables of the tail-swinging quadrupeds. The voice clips serve
 * both the growl and the pain sounds, and the flags in the traits decide how strikes hold the
 * body, whether a growl strikes and whether the roll relaxes. TailSwingRows only stores the
 * pointers it is given, so the chain, sounds and bends must outlive the rows.
 */
#include "game/creatures/armoured_quadrupeds/tail_swing_quad.hpp"

using species::Angle;
using species::BendTurn;
using species::ChainRow;
using species::ClipPick;
using species::Push;
using species::SoundRow;
using species::Window;
namespace sp = species;

std::vector<SoundRow> species::TailSwingSounds(const TailSwingTraits& t, ClipChoice groundStep) {
  std::array<ClipChoice, kMaxClipsPerSound> voice{};
  // The loop stops at the shorter of the two arrays: voices beyond kMaxClipsPerSound are left out
  // of the growl, and unused places stay empty.
  for (std::size_t i = 0; i < t.voice.size() && i < voice.size(); ++i) voice[i] = {t.voice[i]};
  SoundRow die{"Die", 1, 1.0f, 1.25f, ClipPick::WaterOrLand, {{{"Largesplash"}, {"Largestep"}}}, true};
  // The fall still plays on source 1; only its pitch source changes, to 0, the number the growl
  // row uses.
  if (t.diePitchOnVoice) die.pitch_source = 0;
  return {
      {"Growl", 0, 1.0f, 1.25f, ClipPick::Random, voice},
      {"Sniff", 0, 1.0f, 1.25f, ClipPick::Random, {{{"Sniff1", 0.5f, 0.5f}}}},
      {"Chew", 0, 1.0f, 1.25f, ClipPick::Random, {{{"Chew", 0.5f, 0.5f}}}},
      {"Repose", 0, 1.0f, 1.25f, ClipPick::Random, {{{"Idleherb", 0.25f, 0.25f}}}},
      {"Step",
       1,
       0.75f,
       1.25f,
       ClipPick::StepMedium,
       {{{"Waterflush", 0.25f, 0.5f}, {"Medsplash", 0.25f, 0.5f}, groundStep}}},
      {"Hit", 1, 1.0f, 1.25f, ClipPick::WaterOrLand, {{{"Largesplash"}, {"Largestep"}}}},
      die,
  };
}

std::vector<ChainRow> species::TailSwingChain(const TailSwingTraits& t) {
  // A strike holds the body: a zero push in the AI class, and in the player class too where the
  // member says so (the zero turn acts in both).
  const Push hold = t.playerHolds ? Push::None : Push::Zero;
  const sp::Flags holdFlag = t.playerHolds ? sp::kZeroTurn : sp::kNoFlag;
  // With growlStrikes, "AtkGrowl" also counts as an attack and gets a "Hit" at slot 7; without it,
  // the state keeps just the tail strike flag and its growl.
  const sp::Flags growlFlags = sp::kOnTailAttack | (t.growlStrikes ? sp::kOnAttack : sp::kNoFlag);
  const std::array<sp::SoundCall, sp::kMaxCallsPerCase> growlSounds =
      t.growlStrikes ? std::array<sp::SoundCall, sp::kMaxCallsPerCase>{{{"Growl", 2}, {"Hit", 7}}}
                     : std::array<sp::SoundCall, sp::kMaxCallsPerCase>{{{"Growl", 2}}};
  // The hold and the strike flag act at every nt; OnAttack and the turn end at 0.9.
  auto swing = [&](std::string_view state, float turn) {
    // Where a flag sits decides how long it lasts: the case's flags ignore flags_when, the row's
    // kOnAttack obeys it. At nt 0.95 the tail strike flag is still set, while kOnAttack and the
    // turn have ended.
    ChainRow r{{{state,
                 Window::Any,
                 0,
                 0,
                 static_cast<sp::Flags>(sp::kOnTailAttack | holdFlag),
                 {{{"Hit", 8}, {"Hit", 10}, {"Sniff", 3}, {"Growl", 2}}}}},
               hold,
               0.0f,
               sp::kOnAttack};
    r.flags_when = sp::NtBelow(0.9f);
    r.body_turn = turn;
    return r;
  };
  // "Step1" and "Step2" need separate rows because only "Step2" pushes, and only up to 0.8 of the
  // state. "Run" alone with "RunGrowl" asks for the roll update. The swings differ just in the
  // sign of their turn, -5 for "AtkB-" and 5 for "AtkB+".
  return JoinedChain({
      TwoSetStandingAndDeathRows(),
      {
          {{{"Walk", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 6}, {"Step", 13}}}},
            {"WalkGrowl", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 1}, {"Step", 6}, {"Step", 13}}}},
            {"ToIdle2C ToEatA", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 9}}}},
            // Later in "ToEatC" no row matches.
            {"ToEatC", Window::Below, 0, 0.9f, sp::kNoFlag, {{{"Step", 9}}}}},
           Push::Forward,
           15.0f},
          {{{"Step1", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 9}}}}}, Push::None},
          {{{"Step2", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 9}}}}},
           Push::Forward,
           15.0f,
           sp::kNoFlag,
           sp::kNoGuard,
           sp::NtAtMost(0.8f)},
          {{{"Run", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 3}, {"Step", 9}}}},
            {"RunGrowl", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}, {"Step", 3}, {"Step", 9}}}}},
           Push::Forward,
           60.0f,
           sp::kRollUpdate},
          {{{"Step1- Step2- ToIdle1C ToSit1", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 9}}}}}, Push::Backward, 15.0f},
          {{{"Strafe1- Strafe2+", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 5}, {"Step", 12}}}}}, Push::Right, 8.0f},
          {{{"Strafe1+ Strafe2-", Window::Any, 0, 0, sp::kNoFlag, {{{"Step", 5}, {"Step", 12}}}}}, Push::Left, 8.0f},
          {{{"AtkIdle", Window::Any, 0, 0, sp::kOnTailAttack}}, hold, 0.0f, holdFlag},
          {{{"AtkA", Window::Any, 0, 0, sp::kOnTailAttack | sp::kOnAttack, {{{"Growl", 2}, {"Sniff", 3}}}}},
           hold,
           0.0f,
           holdFlag},
          {{{"AtkGrowl", Window::Any, 0, 0, growlFlags, growlSounds}}, hold, 0.0f, holdFlag},
          swing("AtkB-", -5.0f),
          swing("AtkB+", 5.0f),
      },
      FourLeggedEatingRows(),
      TwoSetGettingUpRows(),
      {
          {{{"SitGrowl", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}, {"Step", 8}}}}},
           Push::None,
           0.0f,
           sp::kIsConstrained},
          {{{"Idle1B Idle1C Idle2B", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}}}}}},
          {{{"Idle2C", Window::Any, 0, 0, sp::kNoFlag, {{{"Sniff", 1}}}}}, Push::None, 0.0f, sp::kOnReset},
      },
  });
}

std::vector<BendTurn> species::TailSwingBends(const TailSwingTraits& t) {
  // All six tail bones get the same turn: SpineY on the first axis, TailTwist on the second and
  // SpineX reversed on the third, so SpineX 10 gives -10.
  auto tail = [](std::string_view b) {
    return BendTurn{b, 0, true, {}, {Angle::SpineY, 1.0f}, {Angle::TailTwist, 1.0f}, {Angle::SpineX, -1.0f}};
  };
  // The array behind this list lives as long as `tails`, which covers both calls below; nothing
  // may hold on to the list after the return.
  const std::initializer_list<BendTurn> tails = {tail("Tail0"), tail("Tail1"), tail("Tail2"),
                                                 tail("Tail3"), tail("Tail4"), tail("Tail5")};
  // The roll-relaxing row is passed as a second list, apart from the tail, and only for members
  // that ask for it.
  if (t.relaxesRoll) return FourLeggedWalkerBends(tails, {kRelaxRoll});
  return FourLeggedWalkerBends(tails);
}

species::SpeciesRows species::TailSwingRows(std::string_view prefix, const TailSwingTraits& t,
                                            const std::vector<ChainRow>* chain, const std::vector<SoundRow>* sounds,
                                            const std::vector<BendTurn>* bends) {
  SpeciesRows r = FourLeggedWalkerRows(prefix, t.feetOffsetPerSize);
  r.behaviour = {1, 2, 3, 0, 4, 5, 6};
  r.head = {40.0f, 0.0f, true, 0.5f};
  r.chain = chain;
  r.sounds = sounds;
  r.bends = bends;
  // Copies the full voice list, without the kMaxClipsPerSound limit that the growl row has.
  r.pain.assign(t.voice.begin(), t.voice.end());
  r.roll_gain = 10.0f;
  r.roll_limit = 20.0f;
  r.roll_rate = 0.1f;
  // The strike rows in TailSwingChain only set the tail strike flag, so its clearing is requested
  // here.
  r.clears_tail_attack = true;
  r.writes_delta = true;
  return r;
}
