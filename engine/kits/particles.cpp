#include "engine/kits/particles.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_world.hpp"
#include "engine/render/geometry.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"

namespace engine {

namespace {

constexpr Vec3 kDefaultGravity{0.0f, -9.81f, 0.0f};
// Particles that hit are put back this far along the normal, so the next step starts clear of the
// surface (a ray starting inside a collider would not see it).
constexpr float kSurfaceGap = 1e-3f;
// Each step's segment starts this far back along the particle's motion: a ray that starts within a
// collision margin of a surface (about 2 cm on boxes) misses it, so a particle ending one frame just
// above a face would slip through it in the next. Backing up into a collider finds nothing (rays
// never hit what they start inside), so a particle that bounced off is not reported twice.
constexpr float kBackOff = 0.05f;

Vec3 random_unit(Random& r) {
  // Uniform on the sphere: z uniform in -1..1, angle uniform.
  const float z = r.range(-1.0f, 1.0f);
  const float a = r.range(0.0f, 2.0f * kPi);
  const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return {s * std::cos(a), s * std::sin(a), z};
}

}  // namespace

void ParticleBurst::describe(TypeBuilder<ParticleBurst>& t) {
  t.field("Time", &ParticleBurst::Time).field("Count", &ParticleBurst::Count);
}

void ParticleSystem::describe(TypeBuilder<ParticleSystem>& t) {
  t.field("Duration", &ParticleSystem::Duration)
      .field("Looping", &ParticleSystem::Looping)
      .field("PlayOnAwake", &ParticleSystem::PlayOnAwake)
      .field("StartLifetime", &ParticleSystem::StartLifetime)
      .field("StartSpeed", &ParticleSystem::StartSpeed)
      .field("StartSize", &ParticleSystem::StartSize)
      .field("StartRotation3D", &ParticleSystem::StartRotation3D)
      .field("StartRotation", &ParticleSystem::StartRotation)
      .field("StartColor", &ParticleSystem::StartColor)
      .field("GravityModifier", &ParticleSystem::GravityModifier)
      .field("SimulationSpace", &ParticleSystem::Space)
      .field("MaxParticles", &ParticleSystem::MaxParticles)
      .field("EmissionRate", &ParticleSystem::EmissionRate)
      .field("Bursts", &ParticleSystem::Bursts)
      .field("Shape", &ParticleSystem::Shape)
      .field("ShapeAngle", &ParticleSystem::ShapeAngle)
      .field("ShapeRadius", &ParticleSystem::ShapeRadius)
      .field("ShapeBox", &ParticleSystem::ShapeBox)
      .field("Collision", &ParticleSystem::Collision)
      .field("CollidesWith", &ParticleSystem::CollidesWith)
      .field("Bounce", &ParticleSystem::Bounce)
      .field("LifetimeLoss", &ParticleSystem::LifetimeLoss)
      .field("SendCollisionMessages", &ParticleSystem::SendCollisionMessages);
}

ParticleSystem::ParticleSystem() = default;
ParticleSystem::~ParticleSystem() = default;

void ParticleSystem::on_create() {
  Renderer::on_create();
  // Its own stream: particle draws never shift the game's random sequence.
  random_.set_seed(world().random_stream("particles").next_u64());
}

void ParticleSystem::on_enable() {
  Renderer::on_enable();
  if (PlayOnAwake) play(false);
}

void ParticleSystem::on_disable() {
  Renderer::on_disable();
  playing_ = emitting_ = false;
  particles_.clear();
  hits_.clear();
}

void ParticleSystem::play(bool with_children) {
  if (with_children) {
    for (ParticleSystem* p : node().get_components_in_children<ParticleSystem>()) p->play(false);
    return;
  }
  if (!is_emitting()) {
    time_ = 0.0f;
    emit_accumulator_ = 0.0f;
  }
  playing_ = emitting_ = true;
}

void ParticleSystem::stop(bool with_children, bool clear_particles) {
  if (with_children) {
    for (ParticleSystem* p : node().get_components_in_children<ParticleSystem>()) p->stop(false, clear_particles);
    return;
  }
  playing_ = emitting_ = false;
  if (clear_particles) particles_.clear();
}

void ParticleSystem::clear(bool with_children) {
  if (with_children) {
    for (ParticleSystem* p : node().get_components_in_children<ParticleSystem>()) p->clear(false);
    return;
  }
  particles_.clear();
}

Vec3 ParticleSystem::to_world(Vec3 p) const {
  return Space == SimulationSpace::Local ? transform().transform_point(p) : p;
}
Vec3 ParticleSystem::to_world_direction(Vec3 d) const {
  return Space == SimulationSpace::Local ? transform().transform_vector(d) : d;
}
Vec3 ParticleSystem::from_world(Vec3 p) const {
  return Space == SimulationSpace::Local ? transform().inverse_transform_point(p) : p;
}
Vec3 ParticleSystem::from_world_direction(Vec3 d) const {
  return Space == SimulationSpace::Local ? transform().inverse_transform_vector(d) : d;
}

void ParticleSystem::emit(int count) {
  for (int i = 0; i < count; ++i) emit_one(nullptr);
}

void ParticleSystem::emit(const EmitParams& params, int count) {
  for (int i = 0; i < count; ++i) emit_one(&params);
}

void ParticleSystem::emit_one(const EmitParams* params) {
  if (static_cast<int>(particles_.size()) >= MaxParticles) return;
  // The shape, in the node's space.
  Vec3 pos, dir = Vec3::forward();
  switch (Shape) {
    case EmitShape::Point:
      break;
    case EmitShape::Cone: {
      float x = 0.0f, y = 0.0f;
      random_.inside_unit_circle(x, y);
      pos = Vec3{x, y, 0.0f} * ShapeRadius;
      // Spread grows toward the rim, as if the particles left a cone's mouth.
      const float spread = std::tan(clamp(ShapeAngle, 0.0f, 89.0f) * kDeg2Rad);
      dir = normalize(Vec3{x * spread, y * spread, 1.0f});
      break;
    }
    case EmitShape::Sphere:
      dir = random_unit(random_);
      pos = dir * (ShapeRadius * random_.value());
      break;
    case EmitShape::Box:
      pos = {random_.range(-0.5f, 0.5f) * ShapeBox.x, random_.range(-0.5f, 0.5f) * ShapeBox.y,
             random_.range(-0.5f, 0.5f) * ShapeBox.z};
      break;
  }
  Particle p;
  // Shape positions are the node's; in world space they are placed by the node now.
  if (Space == SimulationSpace::World) {
    pos = transform().transform_point(pos);
    dir = normalize(transform().transform_direction(dir));
  }
  p.position = params && params->position ? *params->position : pos;
  p.velocity = params && params->velocity ? *params->velocity : dir * StartSpeed;
  p.rotation = params && params->rotation ? *params->rotation
                                          : (StartRotation3D ? StartRotation : Vec3{0.0f, 0.0f, StartRotation.z});
  p.size = params && params->size ? *params->size : StartSize;
  p.color = params && params->color ? *params->color : StartColor;
  p.lifetime = p.remaining = params && params->lifetime ? *params->lifetime : StartLifetime;
  if (p.remaining <= 0.0f) return;
  particles_.push_back(p);
}

void ParticleSystem::run_emission(float dt) {
  if (!is_emitting() || dt <= 0.0f) return;
  const float duration = std::max(Duration, 1e-3f);
  float t0 = time_;
  float left = dt;
  while (left > 0.0f && emitting_) {
    const float step = std::min(left, duration - t0);
    const float t1 = t0 + step;
    for (const ParticleBurst& b : Bursts) {
      // A burst at time 0 fires as the cycle starts.
      if ((b.Time > t0 || (t0 == 0.0f && b.Time == 0.0f)) && b.Time <= t1) emit(b.Count);
    }
    emit_accumulator_ += EmissionRate * step;
    const int n = static_cast<int>(emit_accumulator_);
    emit_accumulator_ -= static_cast<float>(n);
    emit(n);
    left -= step;
    t0 = t1;
    if (t0 >= duration) {
      if (Looping) {
        t0 = 0.0f;
      } else {
        emitting_ = false;
        t0 = duration;
      }
    }
  }
  time_ = t0;
}

void ParticleSystem::integrate(float dt) {
  PhysicsWorld* physics = Collision ? &PhysicsWorld::of(world()) : world().system<PhysicsWorld>();
  const Vec3 g = (physics ? physics->gravity() : kDefaultGravity) * GravityModifier;
  const Vec3 g_sim = from_world_direction(g);
  const QueryFilter filter(static_cast<LayerMask>(CollidesWith), QueryTriggers::Ignore, &node());
  RayHit hit;
  for (Particle& p : particles_) {
    p.velocity += g_sim * dt;
    const Vec3 next = p.position + p.velocity * dt;
    if (Collision && physics) {
      const Vec3 start = to_world(p.position), to = to_world(next);
      const Vec3 from = start - normalize(to - start) * kBackOff;
      if (start != to && physics->linecast(from, to, hit, filter)) {
        const Vec3 v_world = to_world_direction(p.velocity);
        ParticleCollisionEvent e{hit.point, hit.normal, v_world, hit.collider};
        if (Node* other = hit.node()) hits_.push_back({other, e});
        p.remaining -= LifetimeLoss * p.lifetime;
        p.position = from_world(hit.point + hit.normal * kSurfaceGap);
        p.velocity = from_world_direction(reflect(v_world, hit.normal) * Bounce);
        p.remaining -= dt;
        continue;
      }
    }
    p.position = next;
    p.remaining -= dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.remaining <= 0.0f; });
}

void ParticleSystem::simulate(float dt) {
  hits_.clear();
  if (dt <= 0.0f) return;
  run_emission(dt);
  integrate(dt);
  if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
  deliver_hits();
}

void ParticleSystem::deliver_hits() {
  if (hits_.empty() || !SendCollisionMessages) return;
  // One call per node hit, in the order the nodes were first hit, with all of its events.
  delivered_.clear();
  for (std::size_t i = 0; i < hits_.size(); ++i) {
    Node* other = hits_[i].other.get();
    if (!other || std::find(delivered_.begin(), delivered_.end(), other) != delivered_.end()) continue;
    delivered_.push_back(other);
    scratch_.clear();
    for (std::size_t j = i; j < hits_.size(); ++j) {
      if (hits_[j].other.get() == other) scratch_.push_back(hits_[j].event);
    }
    ParticleHit h;
    h.system = this;
    h.other = other;
    h.events = scratch_;
    h.intersection = scratch_.front().intersection;
    h.normal = scratch_.front().normal;
    receivers_.clear();
    for (const auto& c : node().components()) receivers_.emplace_back(c.get());
    for (const Handle<Component>& r : receivers_) {
      if (Component* c = r.get(); c && c->is_active_and_enabled()) c->on_particle_hit(h);
    }
  }
}

int ParticleSystem::collision_events(const Node* other, std::vector<ParticleCollisionEvent>& out) const {
  out.clear();
  for (const HitRecord& h : hits_) {
    if (h.other.get() == other) out.push_back(h.event);
  }
  return static_cast<int>(out.size());
}

void ParticleSystem::on_frame() { simulate(static_cast<float>(world().time().delta)); }

Bounds ParticleSystem::bounds() const {
  if (particles_.empty()) return {transform().position(), Vec3::zero()};
  Vec3 lo = to_world(particles_.front().position), hi = lo;
  float size = 0.0f;
  for (const Particle& p : particles_) {
    const Vec3 w = to_world(p.position);
    lo = min(lo, w);
    hi = max(hi, w);
    size = std::max(size, p.size);
  }
  Bounds b = Bounds::from_min_max(lo, hi);
  b.expand(size);
  return b;
}

Bounds ParticleSystem::local_bounds() const {
  return transform_bounds(transform().world_to_local(), bounds());
}

int ParticleSystem::blobs(std::span<Blob> out) const {
  const std::size_t n = std::min(out.size(), particles_.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Particle& p = particles_[i];
    out[i] = {to_world(p.position), p.size, p.color};
  }
  return static_cast<int>(n);
}

}  // namespace engine
