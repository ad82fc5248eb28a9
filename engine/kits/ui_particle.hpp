#pragma once
// An interface particle effect that flies to a target element (coins flying to the coin counter).
// play() bursts Count particles out from the effect's position within BurstRadius (in the plane of the
// effect's node), then each flies to the target's current position, one after another Stagger seconds
// apart, easing in over FlyTime. Positions are world positions of the interface (canvas space for
// screen canvases), so the target may be any transform, moving or not. Runs on unscaled time: a
// paused game still shows it.

#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/math.hpp"
#include "engine/scene/node.hpp"

namespace engine {

class UiParticleEffect : public Component {
  ZEVO_COMPONENT(UiParticleEffect, Component)
  static void describe(TypeBuilder<UiParticleEffect>& t);

  int count = 10;
  float burst_radius = 60.0f;
  float burst_time = 0.25f;
  float fly_time = 0.6f;
  float stagger = 0.05f;
  float start_size = 1.0f;
  float end_size = 0.5f;
  bool play_on_enable = false;
  bool destroy_when_done = true;
  Handle<Node> target_;

  struct Particle {
    Vec3 position;
    float size = 1.0f;
    bool arrived = false;
    Vec3 burst;      // where the burst takes it (world)
    float delay = 0.0f;
  };

  void set_target(Transform& target) { target_ = &target.node(); }
  Node* target() const { return target_.get(); }
  void play();
  void stop();
  bool playing() const { return playing_; }
  const std::vector<Particle>& particles() const { return particles_; }
  int arrived_count() const { return arrived_; }

  Event<int> particle_arrived;  // the particle's index
  Event<> finished;             // every particle arrived (or the target went away)

  void on_enable() override;
  void on_frame() override;

 private:
  void finish();
  std::vector<Particle> particles_;
  Vec3 origin_;
  float time_ = 0.0f;
  int arrived_ = 0;
  bool playing_ = false;
};

void register_ui_particle_types();

}  // namespace engine
