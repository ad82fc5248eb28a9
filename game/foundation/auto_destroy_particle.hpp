#pragma once
// Removes an effect a moment after its particles ended (the effect's data calls OnParticleEnd).

#include "engine/scene/component.hpp"

class AutoDestroyParticle : public engine::Component {
  ZEVO_COMPONENT(AutoDestroyParticle, engine::Component)
  static void describe(engine::TypeBuilder<AutoDestroyParticle>& t);

  float DelayTime = 0.1f;

  void OnParticleEnd();
};
