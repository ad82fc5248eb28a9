#pragma once
// Particle systems: emission (a rate, bursts, or emit() by hand), a simple simulation (gravity,
// velocity, lifetime) and collisions against the physics world, reported to the components on the
// particle system's node through on_particle_hit, once per frame per node hit, with one event per
// particle contact. The node hit is the node of the struck collider's body when it belongs to one
// (the animal's root for any of its parts), else the collider's own node.
//
// Positions are kept in the simulation space: the system's node (Local, particles move with it) or
// the world (World, particles stay where they were emitted). emit() with an explicit position takes
// it in that space. The system is a Renderer: its bounds are the box around its particles, so its
// visibility works like any renderer's.
//
// A particle that hits something loses lifetime_loss of its start lifetime (1, the default, ends it
// at the hit); otherwise it bounces with Bounce times its speed. Collision queries ignore triggers
// and the colliders of the system's own node and below.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/core/random.hpp"
#include "engine/render/renderer.hpp"

namespace engine {

class Collider;
class ParticleEmitter;

struct ParticleContact {
  Vec3 intersection;
  Vec3 normal;
  Vec3 velocity;  // of the particle when it hit
  Collider* collider = nullptr;
};

struct ParticleHit {
  ParticleEmitter* system = nullptr;
  Node* other = nullptr;  // the struck collider's body's node, or the collider's own without a body
  std::span<const ParticleContact> events;
  Vec3 intersection;  // of the first event
  Vec3 normal;
};

struct Particle {
  Vec3 position;  // in the simulation space
  Vec3 velocity;
  Vec3 rotation;  // Euler degrees
  float size = 1.0f;
  Color color = Color::white();
  float lifetime = 1.0f;   // at birth
  float remaining = 1.0f;  // seconds left
};

// Overrides for emit(); unset values come from the system's start settings and shape.
struct EmitParams {
  std::optional<Vec3> position;  // in the simulation space; skips the shape
  std::optional<Vec3> rotation;  // Euler degrees
  std::optional<Vec3> velocity;
  std::optional<float> size;
  std::optional<float> lifetime;
  std::optional<Color> color;
};

struct ParticleBurst {
  ZEVO_RECORD(ParticleBurst)
  static void describe(TypeBuilder<ParticleBurst>& t);
  float time = 0.0f;  // seconds into each cycle
  int count = 10;
};

enum class SimulationSpace { Local, World };
enum class EmitShape { Point, Cone, Sphere, Box };

class ParticleEmitter : public Renderer {
  ZEVO_COMPONENT(ParticleEmitter, Renderer)
  static void describe(TypeBuilder<ParticleEmitter>& t);

  ParticleEmitter();
  ~ParticleEmitter() override;

  // Starts (or restarts the cycle of) this system and, by default, those below it.
  void play(bool with_children = true);
  // Stops emitting; living particles run out unless `clear`.
  void stop(bool with_children = true, bool clear = false);
  void clear(bool with_children = true);
  // From play() until stop(), or until a non-looping cycle ended and its last particle died.
  bool is_playing() const { return playing_; }
  bool is_emitting() const { return playing_ && emitting_; }
  bool is_alive() const { return is_emitting() || !particles_.empty(); }
  int particle_count() const { return static_cast<int>(particles_.size()); }
  float time() const { return time_; }
  std::span<const Particle> particles() const { return particles_; }

  // Emits now, from the shape with the start settings (also while stopped).
  void emit(int count);
  void emit(const EmitParams& params, int count = 1);
  // Advances by dt seconds (the frame step does this with the frame's delta).
  void simulate(float dt);

  // This frame's contacts with one node, into `out` (cleared first). Returns the count.
  int collision_events(const Node* other, std::vector<ParticleContact>& out) const;

  Bounds bounds() const override;
  Bounds local_bounds() const override;
  int blobs(std::span<Blob> out) const override;

  // Content fields.
  float duration = 5.0f;
  bool looping = true;
  bool autoplay = true;
  float initial_lifetime = 5.0f;
  float initial_speed = 5.0f;
  float initial_size = 1.0f;
  bool initial_rotation_3d = false;
  Vec3 initial_rotation;  // Euler degrees; only z counts unless initial_rotation_3d
  Color initial_color = Color::white();
  float gravity_scale = 0.0f;
  SimulationSpace space = SimulationSpace::Local;
  int max_particles = 1000;
  float emission_rate = 10.0f;  // per second
  std::vector<ParticleBurst> bursts;
  EmitShape shape = EmitShape::Cone;
  float shape_angle = 25.0f;  // cone half angle, degrees
  float shape_radius = 1.0f;
  Vec3 shape_box = Vec3::one();
  bool collision = false;
  int collides_with = -1;  // layer mask
  float bounce = 1.0f;
  float lifetime_loss = 1.0f;
  bool send_collision_messages = true;

  void on_create() override;
  void on_enable() override;
  void on_disable() override;
  void on_frame() override;

 private:
  void emit_one(const EmitParams* params);
  void run_emission(float dt);
  void integrate(float dt);
  void deliver_hits();
  Vec3 to_world(Vec3 p) const;
  Vec3 to_world_direction(Vec3 d) const;
  Vec3 from_world(Vec3 p) const;
  Vec3 from_world_direction(Vec3 d) const;

  std::vector<Particle> particles_;
  Random random_;
  float time_ = 0.0f;
  float emit_accumulator_ = 0.0f;
  bool playing_ = false;
  bool emitting_ = false;
  struct HitRecord {
    Handle<Node> other;
    ParticleContact event;
  };
  std::vector<HitRecord> hits_;  // this frame's
  std::vector<ParticleContact> scratch_;
  std::vector<const Node*> delivered_;
  std::vector<Handle<Component>> receivers_;
};

}  // namespace engine

ZEVO_ENUM(engine::SimulationSpace, {"Local", 0}, {"World", 1})
ZEVO_ENUM(engine::EmitShape, {"Point", 0}, {"Cone", 1}, {"Sphere", 2}, {"Box", 3})
