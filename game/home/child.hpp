#pragma once
// A child of the player that follows it and grows with it: every experience gain of the player is
// passed on, and the child levels up by its own table.

#include "engine/scene/component.hpp"

class Child : public engine::Component {
  ZEVO_COMPONENT(Child, engine::Component)
  static void describe(engine::TypeBuilder<Child>& t);

  int MaxLevel = 11;
  int CurrentLevel = 1;
  float CurrentExp = 0.0f;

  // One experience gain of the player, passed on whole.
  void AddLevelExp(float value);
};
