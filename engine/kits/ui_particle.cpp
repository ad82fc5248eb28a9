/*
 * Drives particles through two phases on one shared clock: all burst out together from the origin,
 * then each waits its own delay and flies to the target. play() builds the set and zeroes the
 * clock; on_frame() moves the particles that have not arrived and raises the events. finish() ends
 * a run with the finished event, while stop() drops the particles silently.
 */
#include "engine/kits/ui_particle.hpp"

#include "engine/core/log.hpp"
#include "engine/scene/world.hpp"

namespace engine {

void UiParticleEffect::describe(TypeBuilder<UiParticleEffect>& t) {
  t.field("count", &UiParticleEffect::count)
      .field("burst_radius", &UiParticleEffect::burst_radius)
      .field("burst_time", &UiParticleEffect::burst_time)
      .field("fly_time", &UiParticleEffect::fly_time)
      .field("stagger", &UiParticleEffect::stagger)
      .field("initial_size", &UiParticleEffect::start_size)
      .field("end_size", &UiParticleEffect::end_size)
      .field("play_on_enable", &UiParticleEffect::play_on_enable)
      .field("destroy_when_done", &UiParticleEffect::destroy_when_done)
      .field("target", &UiParticleEffect::target_)
      .method("Play", &UiParticleEffect::play)
      .method("Stop", &UiParticleEffect::stop);
}

void UiParticleEffect::play() {
  if (!target_) {
    log_warning("interface particle effect on '{}' has no target to fly to", node().name());
    return;
  }
  Random& rng = world().random_stream("ui_particles");
  origin_ = transform().position();
  const Vec3 right = transform().right(), up = transform().up();
  // Assigning fresh particles resets the arrived flags of an earlier run, and max() keeps a
  // negative count from turning into a huge size.
  particles_.assign(static_cast<std::size_t>(max(0, count)), Particle{});
  for (std::size_t i = 0; i < particles_.size(); ++i) {
    float x = 0.0f, y = 0.0f;
    rng.inside_unit_circle(x, y);
    Particle& p = particles_[i];
    p.position = origin_;
    p.burst = origin_ + (right * x + up * y) * burst_radius;
    p.size = start_size;
    p.delay = stagger * static_cast<float>(i);
  }
  time_ = 0.0f;
  arrived_ = 0;
  playing_ = !particles_.empty();
  if (!playing_) finished.raise();
}

void UiParticleEffect::stop() {
  playing_ = false;
  particles_.clear();
}

void UiParticleEffect::on_enable() {
  if (play_on_enable) play();
}

void UiParticleEffect::on_frame() {
  if (!playing_) return;
  Node* target = target_.get();
  if (!target) {
    finish();
    return;
  }
  time_ += static_cast<float>(world().time().unscaled_delta);
  const Vec3 goal = target->transform().position();
  // The floor keeps a zero time from dividing by zero; such a phase then completes almost at once.
  const float burst = max(1e-4f, burst_time), fly = max(1e-4f, fly_time);
  for (std::size_t i = 0; i < particles_.size(); ++i) {
    Particle& p = particles_[i];
    if (p.arrived) continue;
    if (time_ < burst) {
      const float k = time_ / burst;
      p.position = lerp(origin_, p.burst, 1.0f - (1.0f - k) * (1.0f - k));  // ease out
      continue;
    }
    // While a particle still waits, the value is negative and clamps to k = 0, which holds it at
    // its burst point. With the defaults, particle 9 has a delay of 0.45 and lands at 0.25 + 0.45
    // + 0.6 = 1.3 seconds.
    const float k = clamp01((time_ - burst - p.delay) / fly);
    p.position = lerp(p.burst, goal, k * k);  // ease in
    p.size = lerp(start_size, end_size, k);
    if (k >= 1.0f) {
      p.arrived = true;
      ++arrived_;
      particle_arrived.raise(static_cast<int>(i));
      // stop() empties particles_, so p must not be used after the event in that case.
      if (!playing_) return;  // a listener stopped the effect
    }
  }
  if (arrived_ == static_cast<int>(particles_.size())) finish();
}

void UiParticleEffect::finish() {
  // Lowered before the event, so listeners already see playing() as false.
  playing_ = false;
  finished.raise();
  if (destroy_when_done) world().destroy(&node());
}

void register_ui_particle_types() { (void)type_of<UiParticleEffect>(); }

}  // namespace engine
