/*
 * Emits, moves and retires particles, and reports what they strike. Each frame on_frame passes the
 * frame's delta to simulate, which clears the last hits, emits through run_emission, moves and
 * ages particles in integrate, and then calls handlers from deliver_hits. Emission comes first so
 * that new particles move in the same step, and delivery last so that handlers see a settled
 * particle list. Positions and velocities stay in the simulation space; the to_world and
 * from_world helpers convert them where physics or drawing needs world space. hits_ is kept until
 * the next simulate or disable, so collision_events can be polled in between.
 */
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
  // The circle's radius at height z: z = 0.6 gives 0.8, so the result has length 1. The max keeps
  // rounding from putting a negative number under the root.
  const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return {s * std::cos(a), s * std::sin(a), z};
}

}  // namespace

void ParticleBurst::describe(TypeBuilder<ParticleBurst>& t) {
  t.field("time", &ParticleBurst::time).field("count", &ParticleBurst::count);
}

void ParticleEmitter::describe(TypeBuilder<ParticleEmitter>& t) {
  t.field("duration", &ParticleEmitter::duration)
      .field("looping", &ParticleEmitter::looping)
      .field("autoplay", &ParticleEmitter::autoplay)
      .field("initial_lifetime", &ParticleEmitter::initial_lifetime)
      .field("initial_speed", &ParticleEmitter::initial_speed)
      .field("initial_size", &ParticleEmitter::initial_size)
      .field("initial_rotation_3d", &ParticleEmitter::initial_rotation_3d)
      .field("initial_rotation", &ParticleEmitter::initial_rotation)
      .field("initial_color", &ParticleEmitter::initial_color)
      .field("gravity_scale", &ParticleEmitter::gravity_scale)
      .field("space", &ParticleEmitter::space)
      .field("max_particles", &ParticleEmitter::max_particles)
      .field("emission_rate", &ParticleEmitter::emission_rate)
      .field("bursts", &ParticleEmitter::bursts)
      .field("shape", &ParticleEmitter::shape)
      .field("shape_angle", &ParticleEmitter::shape_angle)
      .field("shape_radius", &ParticleEmitter::shape_radius)
      .field("shape_box", &ParticleEmitter::shape_box)
      .field("collision", &ParticleEmitter::collision)
      .field("collides_with", &ParticleEmitter::collides_with)
      .field("bounce", &ParticleEmitter::bounce)
      .field("lifetime_loss", &ParticleEmitter::lifetime_loss)
      .field("send_collision_messages", &ParticleEmitter::send_collision_messages);
}

ParticleEmitter::ParticleEmitter() = default;
ParticleEmitter::~ParticleEmitter() = default;

void ParticleEmitter::on_create() {
  Renderer::on_create();
  // Its own stream: particle draws never shift the game's random sequence.
  random_.set_seed(world().random_stream("particles").next_u64());
}

void ParticleEmitter::on_enable() {
  Renderer::on_enable();
  // Starts this emitter alone; the ones below it follow their own autoplay.
  if (autoplay) play(false);
}

void ParticleEmitter::on_disable() {
  Renderer::on_disable();
  // time_ can stay as it is: the next play finds the emitter not emitting and resets it.
  playing_ = emitting_ = false;
  particles_.clear();
  hits_.clear();
}

void ParticleEmitter::play(bool with_children) {
  if (with_children) {
    // Passing false ends the recursion after one level, so an emitter deep in the tree is not
    // started again by each one above it.
    for (ParticleEmitter* p : node().get_components_in_children<ParticleEmitter>()) p->play(false);
    return;
  }
  // Calling play during emission keeps the cycle's clock and the fractional carry, so bursts
  // already fired do not repeat. After a stop or a finished one-shot cycle both begin at zero
  // again.
  if (!is_emitting()) {
    time_ = 0.0f;
    emit_accumulator_ = 0.0f;
  }
  playing_ = emitting_ = true;
}

void ParticleEmitter::stop(bool with_children, bool clear_particles) {
  if (with_children) {
    for (ParticleEmitter* p : node().get_components_in_children<ParticleEmitter>()) p->stop(false, clear_particles);
    return;
  }
  // playing_ drops at once even while particles live. simulate still integrates them, so they move
  // and age until they run out, and is_alive stays true meanwhile.
  playing_ = emitting_ = false;
  if (clear_particles) particles_.clear();
}

void ParticleEmitter::clear(bool with_children) {
  if (with_children) {
    for (ParticleEmitter* p : node().get_components_in_children<ParticleEmitter>()) p->clear(false);
    return;
  }
  // Emission goes on: neither the clock nor the flags change.
  particles_.clear();
}

Vec3 ParticleEmitter::to_world(Vec3 p) const {
  return space == SimulationSpace::Local ? transform().transform_point(p) : p;
}
Vec3 ParticleEmitter::to_world_direction(Vec3 d) const {
  return space == SimulationSpace::Local ? transform().transform_vector(d) : d;
}
Vec3 ParticleEmitter::from_world(Vec3 p) const {
  return space == SimulationSpace::Local ? transform().inverse_transform_point(p) : p;
}
Vec3 ParticleEmitter::from_world_direction(Vec3 d) const {
  return space == SimulationSpace::Local ? transform().inverse_transform_vector(d) : d;
}

void ParticleEmitter::emit(int count) {
  for (int i = 0; i < count; ++i) emit_one(nullptr);
}

void ParticleEmitter::emit(const EmitParams& params, int count) {
  for (int i = 0; i < count; ++i) emit_one(&params);
}

void ParticleEmitter::emit_one(const EmitParams* params) {
  // At the cap a request is dropped, not queued, and no living particle makes room: with
  // max_particles 1000 and 995 alive, a burst of 10 adds 5.
  if (static_cast<int>(particles_.size()) >= max_particles) return;
  // The shape, in the node's space.
  Vec3 pos, dir = Vec3::forward();
  switch (shape) {
    case EmitShape::Point:
      break;
    case EmitShape::Cone: {
      float x = 0.0f, y = 0.0f;
      random_.inside_unit_circle(x, y);
      pos = Vec3{x, y, 0.0f} * shape_radius;
      // Spread grows toward the rim, as if the particles left a cone's mouth.
      const float spread = std::tan(clamp(shape_angle, 0.0f, 89.0f) * kDeg2Rad);
      // At 25 degrees the tangent is about 0.466, so a particle at the rim leaves at 25 degrees,
      // one halfway out at about 13, and one at the centre straight along z. The clamp stops short
      // of 90 degrees, where the tangent has no finite value.
      dir = normalize(Vec3{x * spread, y * spread, 1.0f});
      break;
    }
    case EmitShape::Sphere:
      // The position lies along the flight direction, so particles fly straight out from the
      // centre.
      dir = random_unit(random_);
      pos = dir * (shape_radius * random_.value());
      break;
    case EmitShape::Box:
      // The box is centred on the node: a shape_box.x of 2 gives x from -1 to 1. The direction
      // stays forward.
      pos = {random_.range(-0.5f, 0.5f) * shape_box.x, random_.range(-0.5f, 0.5f) * shape_box.y,
             random_.range(-0.5f, 0.5f) * shape_box.z};
      break;
  }
  Particle p;
  // Shape positions are the node's; in world space they are placed by the node now.
  if (space == SimulationSpace::World) {
    pos = transform().transform_point(pos);
    dir = normalize(transform().transform_direction(dir));
  }
  // Position and velocity overrides are taken as given, without the node's placement or
  // initial_speed. The shape was drawn all the same, so an override does not change how many
  // random numbers are used.
  p.position = params && params->position ? *params->position : pos;
  p.velocity = params && params->velocity ? *params->velocity : dir * initial_speed;
  p.rotation = params && params->rotation ? *params->rotation
                                          : (initial_rotation_3d ? initial_rotation : Vec3{0.0f, 0.0f, initial_rotation.z});
  p.size = params && params->size ? *params->size : initial_size;
  p.color = params && params->color ? *params->color : initial_color;
  p.lifetime = p.remaining = params && params->lifetime ? *params->lifetime : initial_lifetime;
  if (p.remaining <= 0.0f) return;
  particles_.push_back(p);
}

void ParticleEmitter::run_emission(float dt) {
  if (!is_emitting() || dt <= 0.0f) return;
  // The floor keeps a zero or negative duration from giving steps of no length, with which the
  // loop below would never use up dt.
  const float cycle = std::max(duration, 1e-3f);
  float t0 = time_;
  float left = dt;
  while (left > 0.0f && emitting_) {
    // A step ends with the cycle, so a long frame is split: duration 1, time 0.75 and dt 0.5 give
    // 0.25 up to the end and, when looping, 0.25 from the start.
    const float step = std::min(left, cycle - t0);
    const float t1 = t0 + step;
    // The interval is open at t0 and closed at t1, so a burst exactly on a step boundary fires in
    // the earlier step and not again in the next. One timed beyond the cycle does not fire.
    for (const ParticleBurst& b : bursts) {
      // A burst at time 0 fires as the cycle starts.
      if ((b.time > t0 || (t0 == 0.0f && b.time == 0.0f)) && b.time <= t1) emit(b.count);
    }
    // The fraction is carried over: a rate of 10 with steps of 0.25 adds 2.5, emits 2 and keeps
    // 0.5, and the next step reaches 3.0 and emits 3.
    emit_accumulator_ += emission_rate * step;
    const int n = static_cast<int>(emit_accumulator_);
    emit_accumulator_ -= static_cast<float>(n);
    emit(n);
    left -= step;
    t0 = t1;
    if (t0 >= cycle) {
      if (looping) {
        t0 = 0.0f;
      } else {
        // Ends the loop and drops the rest of dt. playing_ stays set until simulate finds the last
        // particle gone.
        emitting_ = false;
        t0 = cycle;
      }
    }
  }
  time_ = t0;
}

void ParticleEmitter::integrate(float dt) {
  PhysicsWorld* physics = collision ? &PhysicsWorld::of(world()) : world().system<PhysicsWorld>();
  const Vec3 g = (physics ? physics->gravity() : kDefaultGravity) * gravity_scale;
  const Vec3 g_sim = from_world_direction(g);
  const QueryFilter filter(static_cast<LayerMask>(collides_with), TriggerHits::Ignore, &node());
  RayHit hit;
  for (Particle& p : particles_) {
    // Velocity is updated before position, so this step's gravity already counts in the move.
    p.velocity += g_sim * dt;
    const Vec3 next = p.position + p.velocity * dt;
    if (collision && physics) {
      const Vec3 start = to_world(p.position), to = to_world(next);
      const Vec3 from = start - normalize(to - start) * kBackOff;
      if (start != to && physics->linecast(from, to, hit, filter)) {
        const Vec3 v_world = to_world_direction(p.velocity);
        ParticleContact e{hit.point, hit.normal, v_world, hit.collider};
        // A collider of a body reports the body's node (an animal's parts answer as the animal).
        const Body* struck = hit.body();
        // Recorded before the lifetime loss, so a particle that ends at this hit is still
        // reported.
        if (Node* other = struck ? &struck->node() : hit.node()) hits_.push_back({other, e});
        // The loss is a share of the birth lifetime, not of what is left: 0.4 of 5 seconds takes 2
        // seconds at each hit.
        p.remaining -= lifetime_loss * p.lifetime;
        // The motion left beyond the surface is dropped; the bounce velocity takes effect in the
        // next step.
        p.position = from_world(hit.point + hit.normal * kSurfaceGap);
        p.velocity = from_world_direction(reflect(v_world, hit.normal) * bounce);
        p.remaining -= dt;
        continue;
      }
    }
    p.position = next;
    p.remaining -= dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.remaining <= 0.0f; });
}

void ParticleEmitter::simulate(float dt) {
  // Cleared even when dt is zero, so a step without time reports no old contacts.
  hits_.clear();
  if (dt <= 0.0f) return;
  run_emission(dt);
  integrate(dt);
  // Tested after integrate has removed the dead, so a one-shot system stops playing in the same
  // step its last particle ends.
  if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
  deliver_hits();
}

void ParticleEmitter::deliver_hits() {
  if (hits_.empty() || !send_collision_messages) return;
  // One call per node hit, in the order the nodes were first hit, with all of its events.
  delivered_.clear();
  // For hits on A, B, A, the first pass delivers both A contacts together, the second delivers B,
  // and the third finds A already delivered. A node destroyed by an earlier handler gives a null
  // handle and is skipped.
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
    // The span points into scratch_, which is refilled for the next node, so a handler must copy
    // events it wants to keep.
    h.events = scratch_;
    h.intersection = scratch_.front().intersection;
    h.normal = scratch_.front().normal;
    // Handlers may add or remove components, so the loop runs over a snapshot of handles and
    // checks each one just before its call.
    receivers_.clear();
    for (const auto& c : node().components()) receivers_.emplace_back(c.get());
    for (const Handle<Component>& r : receivers_) {
      if (Component* c = r.get(); c && c->is_active_and_enabled()) c->on_particle_hit(h);
    }
  }
}

// Works with send_collision_messages off as well, since integrate records hits either way.
int ParticleEmitter::collision_events(const Node* other, std::vector<ParticleContact>& out) const {
  out.clear();
  for (const HitRecord& h : hits_) {
    if (h.other.get() == other) out.push_back(h.event);
  }
  return static_cast<int>(out.size());
}

void ParticleEmitter::on_frame() { simulate(static_cast<float>(world().time().delta)); }

Bounds ParticleEmitter::bounds() const {
  if (particles_.empty()) return {transform().position(), Vec3::zero()};
  Vec3 lo = to_world(particles_.front().position), hi = lo;
  float size = 0.0f;
  for (const Particle& p : particles_) {
    const Vec3 w = to_world(p.position);
    lo = min(lo, w);
    hi = max(hi, w);
    size = std::max(size, p.size);
  }
  // The box so far spans particle centres only; growing it by the largest size covers their
  // extent.
  Bounds b = Bounds::from_min_max(lo, hi);
  b.expand(size);
  return b;
}

Bounds ParticleEmitter::local_bounds() const {
  return transform_bounds(transform().world_to_local(), bounds());
}

int ParticleEmitter::blobs(std::span<Blob> out) const {
  // When out is too short, the earliest emitted particles win, because new ones are appended and
  // removal keeps the order.
  const std::size_t n = std::min(out.size(), particles_.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Particle& p = particles_[i];
    out[i] = {to_world(p.position), p.size, p.color};
  }
  return static_cast<int>(n);
}

}  // namespace engine
