/*
 * Starts a visual effect through calls scheduled by name. on_start looks up the effect when
 * content gave none and hands over to BeginTriggering, whose scheduled call lands in
 * TriggerEffect. The schedule ends at the limit, through StopTriggering or on disable.
 * isTriggering keeps StartTriggering from adding a second schedule to a running one.
 */
#include "game/foundation/effect_auto_trigger.hpp"

#include "engine/core/log.hpp"
#include "engine/scene/node.hpp"

namespace {
// Calls are scheduled and cancelled under this text, which has to stay equal to the method name
// registered in describe.
constexpr std::string_view kTrigger = "TriggerEffect";
}

void EffectAutoTrigger::describe(engine::TypeBuilder<EffectAutoTrigger>& t) {
  t.field("targetEffect", &EffectAutoTrigger::targetEffect);
  t.field("triggerDelay", &EffectAutoTrigger::triggerDelay);
  t.field("triggerInterval", &EffectAutoTrigger::triggerInterval);
  t.field("maxTriggers", &EffectAutoTrigger::maxTriggers);
  t.method("TriggerEffect", &EffectAutoTrigger::TriggerEffect);
  t.method("ManualTrigger", &EffectAutoTrigger::ManualTrigger);
  t.method("StartTriggering", &EffectAutoTrigger::StartTriggering);
  t.method("StopTriggering", &EffectAutoTrigger::StopTriggering);
}

void EffectAutoTrigger::on_start() {
  if (!targetEffect) targetEffect = node().get_component<engine::EffectSettings>();
  if (!targetEffect) {
    engine::log_warning("EffectAutoTrigger on '{}': no effect to trigger", node().name());
    return;
  }
  // Running from the start step counts as triggering, so StopTriggering can end it.
  isTriggering = true;
  BeginTriggering();
}

void EffectAutoTrigger::on_disable() { cancel_calls(kTrigger); }

void EffectAutoTrigger::BeginTriggering() {
  if (triggerInterval > 0.0f) {
    call_every(kTrigger, triggerDelay, triggerInterval);
  } else {
    call_later(kTrigger, triggerDelay);
  }
}

void EffectAutoTrigger::TriggerEffect() {
  // With maxTriggers 3, calls one to three start the effect, and the fourth finds the count at 3
  // and cancels the repetition.
  if (maxTriggers > 0 && triggerCount >= maxTriggers) {
    cancel_calls(kTrigger);
    return;
  }
  ++triggerCount;
  if (engine::EffectSettings* effect = targetEffect.get()) effect->start();
}

void EffectAutoTrigger::ManualTrigger() {
  // Leaves triggerCount alone, so a manual start uses up none of the limit.
  if (engine::EffectSettings* effect = targetEffect.get()) effect->start();
}

void EffectAutoTrigger::StartTriggering() {
  if (isTriggering) return;
  triggerCount = 0;
  isTriggering = true;
  BeginTriggering();
}

void EffectAutoTrigger::StopTriggering() {
  if (!isTriggering) return;
  isTriggering = false;
  cancel_calls(kTrigger);
}
