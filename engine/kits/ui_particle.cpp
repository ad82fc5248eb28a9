#include "engine/kits/ui_particle.hpp"

#include "engine/core/log.hpp"
#include "engine/scene/world.hpp"

namespace engine {

void UiParticleEffect::describe(TypeBuilder<UiParticleEffect>& t) {
  t.field("Count", &UiParticleEffect::Count)
      .field("BurstRadius", &UiParticleEffect::BurstRadius)
      .field("BurstTime", &UiParticleEffect::BurstTime)
      .field("FlyTime", &UiParticleEffect::FlyTime)
      .field("Stagger", &UiParticleEffect::Stagger)
      .field("StartSize", &UiParticleEffect::StartSize)
      .field("EndSize", &UiParticleEffect::EndSize)
      .field("PlayOnEnable", &UiParticleEffect::PlayOnEnable)
      .field("DestroyWhenDone", &UiParticleEffect::DestroyWhenDone)
      .field("Target", &UiParticleEffect::Target)
      .method("Play", &UiParticleEffect::play)
      .method("Stop", &UiParticleEffect::stop);
}

void UiParticleEffect::play() {
  if (!Target) {
    log_warning("interface particle effect on '{}' has no target to fly to", node().name());
    return;
  }
  Random& rng = world().random_stream("ui_particles");
  origin_ = transform().position();
  const Vec3 right = transform().right(), up = transform().up();
  particles_.assign(static_cast<std::size_t>(max(0, Count)), Particle{});
  for (std::size_t i = 0; i < particles_.size(); ++i) {
    float x = 0.0f, y = 0.0f;
    rng.inside_unit_circle(x, y);
    Particle& p = particles_[i];
    p.position = origin_;
    p.burst = origin_ + (right * x + up * y) * BurstRadius;
    p.size = StartSize;
    p.delay = Stagger * static_cast<float>(i);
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
  if (PlayOnEnable) play();
}

void UiParticleEffect::on_frame() {
  if (!playing_) return;
  Node* target = Target.get();
  if (!target) {
    finish();
    return;
  }
  time_ += static_cast<float>(world().time().unscaled_delta);
  const Vec3 goal = target->transform().position();
  const float burst = max(1e-4f, BurstTime), fly = max(1e-4f, FlyTime);
  for (std::size_t i = 0; i < particles_.size(); ++i) {
    Particle& p = particles_[i];
    if (p.arrived) continue;
    if (time_ < burst) {
      const float k = time_ / burst;
      p.position = lerp(origin_, p.burst, 1.0f - (1.0f - k) * (1.0f - k));  // ease out
      continue;
    }
    const float k = clamp01((time_ - burst - p.delay) / fly);
    p.position = lerp(p.burst, goal, k * k);  // ease in
    p.size = lerp(StartSize, EndSize, k);
    if (k >= 1.0f) {
      p.arrived = true;
      ++arrived_;
      particle_arrived.raise(static_cast<int>(i));
      if (!playing_) return;  // a listener stopped the effect
    }
  }
  if (arrived_ == static_cast<int>(particles_.size())) finish();
}

void UiParticleEffect::finish() {
  playing_ = false;
  finished.raise();
  if (DestroyWhenDone) world().destroy(&node());
}

void register_ui_particle_types() { (void)type_of<UiParticleEffect>(); }

}  // namespace engine
