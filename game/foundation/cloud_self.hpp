#pragma once
// One cloud of a cloud_behav layer: a particle system of random size and tilt drifting along its own
// axes until it leaves the layer's box, where it removes itself and frees its place.

#include "engine/core/handle.hpp"
#include "engine/kits/particles.hpp"
#include "engine/scene/component.hpp"
#include "game/foundation/cloud_behav.hpp"

class cloud_self : public engine::Component {
  ZEVO_COMPONENT(cloud_self, engine::Component)
  static void describe(engine::TypeBuilder<cloud_self>& t);

  float speed = 0.1f;
  engine::Handle<cloud_behav> cld_behav;
  engine::Handle<engine::ParticleEmitter> prt_sys;

  void on_start() override;
  void on_frame() override;

 private:
  bool gone_ = false;
};
