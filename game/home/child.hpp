#pragma once
// A child of the player that follows it and grows with it: every experience gain of the player is
// passed on, and the child levels up by its own table and gets larger with each level.

#include "engine/scene/asset_ref.hpp"
#include "engine/scene/component.hpp"
#include "game/home/family_data.hpp"

class Child : public engine::Component {
  ZEVO_COMPONENT(Child, engine::Component)
  static void describe(engine::TypeBuilder<Child>& t);

  engine::AssetRef<Home::ChildData> Data;  // given by the family spawner
  float StartSize = 0.1f;                  // scale at level 1
  float MaxSize = 0.3f;
  float SizePerLevel = 0.01f;
  int MaxLevel = 11;
  int CurrentLevel = 1;
  float CurrentExp = 0.0f;  // within the current level; mirrors the stored value

  // Takes the stored level and experience of Data and sizes the body for the level.
  void Init();
  // The scale of the current level (StartSize + SizePerLevel per level above 1, within
  // StartSize..MaxSize); the creature's size-dependent set-up follows it.
  void SetBodySize();
  // One experience gain of the player, passed on whole: levels up by Data's table while the gain
  // covers the current level's entry, then stores what is left.
  void AddLevelExp(float value);
  // One level up (at most MaxLevel), stored, with the level-up effect and the new body size.
  void AddLevel();

 private:
  // The experience needed to pass the current level: Data's table, or the default one without Data.
  float LevelThreshold() const;
};
