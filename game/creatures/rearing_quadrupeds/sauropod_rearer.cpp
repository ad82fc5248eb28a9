/*
 * Builds the data tables that drive a long-necked rearing quadruped: the force, flags and sounds
 * that go with an animation state, the clips behind those sounds, and how spine, neck, tail and
 * head follow the look angles. The chain asks for sounds by event name, such as "Chew" and
 * "Repose", and the sound table answers by the same names, so the two must agree. A caller builds
 * chain, sounds and bends first, hands their addresses to AiRows, and derives the player's rows
 * from that result with PlayerRows.
 */
#include "game/creatures/rearing_quadrupeds/sauropod_rearer.hpp"

using species::Angle;
using species::BendTurn;
using species::ChainRow;
using species::Push;
using species::Window;
namespace sp = species;

// The variant changes numbers, flags, call slots and the sleeping states, while the set of rows
// stays the same. One case can serve several states by listing them with spaces, as "ToSit ToSit-
// SitIdle" does.
std::vector<ChainRow> sauropod::Chain(const Variant& v) {
  // The sitting rows are constrained either way; sit_resets only adds kOnReset. The sleeping row
  // holds both flags whatever the variant says.
  const std::uint8_t sit = v.sit_resets ? sp::kOnReset | sp::kIsConstrained : sp::kIsConstrained;
  const sp::SoundCall step5{"Step", 5}, step12{"Step", 12};
  // A case reads states, window, lower and upper bound, flags, calls. The 0, 0 after Window::Any
  // are bounds that limit nothing and only hold the place of the later fields.
  return {
      {{{"IdleA"}}, Push::Zero, 0.0f},
      {{{"Die", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 3}, {"Die", 12}}}}},
       Push::Zero,
       0.0f,
       sp::kOnReset,
       sp::kSoundsUnlessDead},
      {{{"Walk", Window::Any, 0, 0, sp::kNoFlag, {{step5, step12}}},
        {"WalkGrowl", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 1}, step5, step12}}}},
       Push::Forward,
       v.walk},
      {{{"Run", Window::Any, 0, 0, sp::kNoFlag, {{step5, step12}}},
        {"RunGrowl", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}, step5, step12}}}},
       Push::Forward,
       30.0f},
      {{{"Walk-", Window::Any, 0, 0, sp::kNoFlag, {{step5, step12}}},
        {"WalkGrowl-", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 4}, step5, step12}}}},
       Push::Backward,
       v.walk_back},
      {{{"Strafe-", Window::Any, 0, 0, sp::kNoFlag, {{step5, step12}}}}, Push::Right, 5.0f},
      {{{"Strafe+", Window::Any, 0, 0, sp::kNoFlag, {{step5, step12}}}}, Push::Left, 5.0f},
      {{{"EatA", Window::Any, 0, 0, sp::kNoFlag, {{{"Chew", 10}}}}}},
      {{{"EatB"}}, Push::None, 0.0f, sp::kOnReset},
      {{{"EatC", Window::Any, 0, 0, sp::kNoFlag, {{{"Chew", 1}, {"Chew", 4}, {"Chew", 8}, {"Chew", 12}}}}},
       Push::None,
       0.0f,
       sp::kOnReset},
      {{{"ToSit ToSit- SitIdle"}}, Push::None, 0.0f, sit},
      {{{v.sleep, Window::Any, 0, 0, sp::kNoFlag, {{{"Repose", v.repose_slot}}}}},
       Push::None,
       0.0f,
       sp::kOnReset | sp::kIsConstrained},
      {{{"SitGrowl", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", v.sit_growl_slot}}}}}, Push::None, 0.0f, sit},
      {{{"IdleB", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}}}}}},
      {{{"RiseIdle"},
        {"RiseGrowl", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}}}},
        {"ToRise", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 5}}}},
        {"ToRise-", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 1}, {"Hit", 4}}}}},
       Push::None,
       0.0f,
       sp::kOnReset},
      {{{"Die-", Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 3}}}}},
       Push::None,
       0.0f,
       sp::kNoFlag,
       sp::kClearDeadAfter},
  };
}

std::vector<sp::SoundRow> sauropod::Sounds(const Voice& v, rearing::Pitch repose) {
  std::vector<sp::SoundRow> rows = rearing::BaseSounds("Largesplash", "Largestep", 1.5f, {v[0], v[1], v[2], v[3]});
  rows.push_back(rearing::VoiceRow("Chew", "Chew", 0.75f));
  // This row takes the caller's pitch, while Chew above is left at the default of VoiceRow.
  rows.push_back(rearing::VoiceRow("Repose", "Idleherb", 0.25f, repose));
  return rows;
}

std::vector<BendTurn> sauropod::Bends(bool brach) {
  std::vector<BendTurn> v;
  // The index is not checked, so it must stay within 0 to 16; the loops below do.
  auto neck = [](int i) {
    static const std::array<std::string_view, 17> n = {"Neck0",  "Neck1",  "Neck2",  "Neck3",  "Neck4",  "Neck5",
                                                       "Neck6",  "Neck7",  "Neck8",  "Neck9",  "Neck10", "Neck11",
                                                       "Neck12", "Neck13", "Neck14", "Neck15", "Neck16"};
    return n[static_cast<std::size_t>(i)];
  };
  // The angles land on x, y and z in that order. Only the z scale can be varied, which the tail
  // uses to turn against the spine.
  auto turn = [&](std::string_view b, Angle x, Angle y, Angle z, float zs = 1.0f) {
    v.push_back({b, 0, true, {}, {x, 1.0f}, {y, 1.0f}, {z, zs}});
  };
  for (std::string_view b : {"Spine0", "Spine1", "Spine2", "Spine3", "Spine4"})
    turn(b, Angle::None, Angle::None, Angle::SpineX);
  for (int i = 0; i < 8; ++i) turn(neck(i), Angle::None, Angle::None, Angle::HeadX);
  // Each entry has scale 1, so the number of bones sharing an angle sets the total bend. HeadX
  // goes to eleven bones here (Neck0 to Neck7, Neck15, Neck16, Head) and to ten in the other split
  // (Neck0 to Neck9); HeadY goes to ten in both. Moving a bone between loops changes these sums.
  if (brach) {
    for (int i = 8; i < 15; ++i) turn(neck(i), Angle::HeadY, Angle::None, Angle::None);
    for (int i = 15; i < 17; ++i) turn(neck(i), Angle::HeadY, Angle::NeckTwist, Angle::HeadX);
    turn("Head", Angle::HeadY, Angle::NeckTwist, Angle::HeadX);
  } else {
    for (int i = 8; i < 10; ++i) turn(neck(i), Angle::HeadY, Angle::None, Angle::HeadX);
    for (int i = 10; i < 12; ++i) turn(neck(i), Angle::HeadY, Angle::None, Angle::None);
    for (int i = 12; i < 17; ++i) turn(neck(i), Angle::HeadY, Angle::NeckTwist, Angle::None);
    turn("Head", Angle::HeadY, Angle::NeckTwist, Angle::None);
  }
  for (std::string_view b : {"Tail0", "Tail1", "Tail2", "Tail3", "Tail4", "Tail5", "Tail6", "Tail7", "Tail8"})
    turn(b, Angle::None, Angle::None, Angle::SpineX, -1.0f);
  // A second entry for the head, added after its look turn, carries the hit recoil.
  v.push_back({"Head", 1, true, {}, {Angle::LastHit, -1.0f}, {}, {}, true});
  return v;
}

// The three tables are passed by address, so they must outlive the rows made from them.
sp::SpeciesRows sauropod::AiRows(std::string_view prefix, float feetOffsetPerSize, float t,
                                 const std::vector<ChainRow>* chain, const std::vector<sp::SoundRow>* sounds,
                                 const std::vector<BendTurn>* bends, const Voice& voice) {
  return rearing::Rows(prefix, feetOffsetPerSize, {1, 4, 0, 0, 2, 3, 5}, 40.0f, t, chain, sounds, bends,
                       {voice.begin(), voice.end()});
}

sp::SpeciesRows sauropod::PlayerRows(const sp::SpeciesRows& ai) {
  return rearing::MoveRows(ai, 40.0f, sp::SourceFill::IfEmpty);
}
