/*
 * Registers OnParticleEnd by name so that effect data can call it; the call destroys the node
 * after DelayTime.
 */
#include "game/foundation/auto_destroy_particle.hpp"

#include "engine/scene/world.hpp"

void AutoDestroyParticle::describe(engine::TypeBuilder<AutoDestroyParticle>& t) {
  t.field("DelayTime", &AutoDestroyParticle::DelayTime);
  t.method("OnParticleEnd", &AutoDestroyParticle::OnParticleEnd);
}

void AutoDestroyParticle::OnParticleEnd() { world().destroy(&node(), DelayTime); }
