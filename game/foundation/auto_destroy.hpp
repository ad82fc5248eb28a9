#pragma once
// Timed removal of an effect: back to the shared pool "EffectPool" or destroyed, DestroyTime seconds
// after its start step and, for a pooled effect, after each later spawn.

#include "engine/core/handle.hpp"
#include "engine/kits/pool.hpp"
#include "engine/scene/component.hpp"

class AutoDestroy : public engine::Component {
  ZEVO_COMPONENT(AutoDestroy, engine::Component)
  static void describe(engine::TypeBuilder<AutoDestroy>& t);

  bool IsDespawn = false;
  float DestroyTime = 3.0f;
  bool Isfirst = true;
  engine::Handle<engine::Pool> EffectPool;

  void on_enable() override;
  void on_start() override;

 private:
  void ScheduleRemoval();
};
