#pragma once
// Re-starts an effect of the visual effects kit on a schedule: once after triggerDelay, or then every
// triggerInterval seconds, at most maxTriggers times (0: without limit).

#include "engine/core/handle.hpp"
#include "engine/kits/effects.hpp"
#include "engine/scene/component.hpp"

class EffectAutoTrigger : public engine::Component {
  ZEVO_COMPONENT(EffectAutoTrigger, engine::Component)
  static void describe(engine::TypeBuilder<EffectAutoTrigger>& t);

  engine::Handle<engine::EffectSettings> targetEffect;
  float triggerDelay = 1.0f;
  float triggerInterval = 0.0f;
  int maxTriggers = 0;
  int triggerCount = 0;
  bool isTriggering = false;

  void on_start() override;
  void on_disable() override;

  void TriggerEffect();
  void ManualTrigger();
  void StartTriggering();
  void StopTriggering();

 private:
  void BeginTriggering();
};
