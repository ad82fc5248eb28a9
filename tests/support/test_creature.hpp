#pragma once
// An animal component for tests that runs Creature's steps in the order every species class runs
// them: the status update first in each physics step, then nothing more while the animal is inactive
// or stopped (its body sleeps), else the per-step flags are cleared before the animal acts.

#include "engine/physics/body.hpp"
#include "game/creatures/core/creature.hpp"

namespace zevo_test {

class TestCreature : public Creature {
  ZEVO_COMPONENT(TestCreature, Creature)

  // Physics steps that went past the activity gate (the species' AI, input and forces would run).
  int simulatedSteps = 0;

  void on_fixed_step() override {
    StatusUpdate();
    if (!IsActive || AnimSpeed == 0.0f) {
      if (engine::Body* b = body.get()) b->sleep();
      return;
    }
    OnReset = false;
    OnAttack = false;
    IsConstrained = false;
    ++simulatedSteps;
  }
};

}  // namespace zevo_test
