#include "game/creatures/armoured_quadrupeds/sprawler.hpp"

using species::Angle;
using species::BendTurn;
using species::ClipPick;
using species::SoundRow;

species::SpeciesRows species::SprawlerRows(std::string_view prefix, std::array<int, 7> behaviour, HeadTurn head) {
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
  for (std::string_view b : {"Neck0", "Neck1", "Neck2", "Head"})
    v.push_back({b, 0, true, {}, {}, {Angle::HeadY, -1.0f}, {Angle::HeadX, -1.0f}});
  for (std::string_view b : {"Spine0", "Spine1", "Spine2", "Spine3"})
    v.push_back({b, 0, true, {}, {}, {Angle::SpineY, -spine_y}, {Angle::SpineX, -1.0f}});
  for (std::string_view b : {"Tail0", "Tail1", "Tail2", "Tail3", "Tail4", "Tail5", "Tail6", "Tail7", "Tail8"})
    v.push_back({b, 0, true, {}, {}, {Angle::SpineY, spine_y}, {Angle::SpineX, 1.0f}});
  BendTurn jaw{"Head", 1, true, {}, {}, {Angle::LastHit, 1.0f}, {}};
  jaw.alive_only = true;
  v.push_back(jaw);
  return v;
}
