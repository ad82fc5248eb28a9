#pragma once
// The physics world: one Bullet world per engine World, stepped in the fixed advance.
//
// Each physics step (fixed_advance), in this order:
//   1. transforms written by game code move their bodies and colliders; bone colliders follow their
//      bones; layer changes take effect;
//   2. per body: damping, then the forces gathered during the step (see body.hpp);
//   3. one Bullet step of exactly the fixed delta (no sub-steps, no interpolation);
//   4. the bodies' poses are written back to their nodes;
//   5. the contact pairs are scanned and contact and trigger enter/stay/exit are raised, per collider
//      pair, to the components of each collider's node and of its body's node.
// The same scene and inputs give bit-identical results.
//
// Queries read node layers live, so a layer change applies to the next query. They hit triggers unless
// told not to, never hit a collider their ray starts inside, and allocate nothing of their own.
//
// Friction is 0.6 on every collider (pairs combine by average), bounciness 0. A collision between two
// colliders happens unless the layer matrix or an ignore between the two says otherwise.

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_set>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/physics/body.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/layers.hpp"
#include "engine/scene/world.hpp"

class btCollisionObject;
class btCollisionShape;

namespace engine {

enum class TriggerHits : std::uint8_t { Collide, Ignore };

// What a query may hit: a layer mask (0 hits nothing), whether triggers count, and a node whose
// colliders (its own and all below it) are never hit.
struct QueryFilter {
  LayerMask mask = kDefaultQueryLayers;
  TriggerHits triggers = TriggerHits::Collide;
  const Node* ignore = nullptr;

  QueryFilter() = default;
  QueryFilter(LayerMask m, TriggerHits t = TriggerHits::Collide, const Node* ignored = nullptr)  // NOLINT
      : mask(m), triggers(t), ignore(ignored) {}
};

struct RayHit {
  Vec3 point;
  Vec3 normal;
  float distance = 0.0f;  // along the ray (for a sphere cast, how far the sphere travelled)
  Collider* collider = nullptr;

  Node* node() const;
  Node* root() const;  // the root of the collider's hierarchy
  int layer() const;
  Body* body() const;
};

// Registers the physics component types (Body and the colliders) with the type registry.
void register_physics_types();

class PhysicsWorld : public WorldSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  static PhysicsWorld& of(World& world) { return world.ensure_system<PhysicsWorld>(); }

  void fixed_advance(World& world, double fixed_dt) override;
  // Runs one physics step by hand (tests and tools; the loop calls fixed_advance).
  void step(double dt);

  Vec3 gravity() const { return gravity_; }
  void set_gravity(Vec3 g);

  // --- collision filtering ---
  bool layers_collide(int a, int b) const;
  void set_layers_collide(int a, int b, bool collide);
  void ignore_collision(Collider& a, Collider& b, bool ignore = true);
  bool is_collision_ignored(const Collider& a, const Collider& b) const;

  // --- queries ---
  // The nearest hit along a ray; max_distance may be infinite.
  bool raycast(Vec3 origin, Vec3 direction, RayHit& hit, float max_distance = kInfinity,
               const QueryFilter& filter = {});
  bool raycast(Vec3 origin, Vec3 direction, float max_distance = kInfinity, const QueryFilter& filter = {});
  // Every collider along the ray (one hit each, the nearest), sorted by distance, into `hits` (cleared
  // first; its capacity is reused). Returns the count.
  int raycast_all(Vec3 origin, Vec3 direction, std::vector<RayHit>& hits, float max_distance = kInfinity,
                  const QueryFilter& filter = {});
  // The nearest hit on the segment start -> end.
  bool linecast(Vec3 start, Vec3 end, RayHit& hit, const QueryFilter& filter = {});
  bool linecast(Vec3 start, Vec3 end, const QueryFilter& filter = {});
  // A sphere swept along a ray; colliders it overlaps at the start are not hit.
  bool sphere_cast(Vec3 origin, float radius, Vec3 direction, RayHit& hit, float max_distance = kInfinity,
                   const QueryFilter& filter = {});
  // Colliders touching or inside the sphere, into `out` (cleared first), each once. Returns the count.
  int overlap_sphere(Vec3 center, float radius, std::vector<Collider*>& out, const QueryFilter& filter = {});
  bool check_sphere(Vec3 center, float radius, const QueryFilter& filter = {});
  // The box around every object a query with this filter may hit whose box touches `box`, as the
  // queries see them now (a body's solid parts share one box, the body's), into `out` (cleared first;
  // its capacity is reused), in no fixed order. Returns the count. Whatever a query with the filter
  // can hit inside `box` lies inside one of them: callers skip their casts where none is.
  int bounds_touching(const Bounds& box, std::vector<Bounds>& out, const QueryFilter& filter = {});

  std::size_t body_count() const { return bodies_.size(); }
  std::size_t collider_count() const { return colliders_.size(); }
  // The registered colliders, in no particular order (valid until colliders come or go).
  std::span<Collider* const> colliders() const { return colliders_; }

 private:
  friend class Body;
  friend class Collider;
  struct Impl;
  struct PairRecord;
  struct Event;
  class ShapeQuery;

  // registration (from the components' lifecycle)
  void add_collider(Collider& c);
  void remove_collider(Collider& c);
  void rebuild_collider(Collider& c);
  void forget_collider(Collider& c);
  void add_body(Body& b);
  void remove_body(Body& b);
  void reattach_colliders_of(Body& b);
  void claim_colliders_for(Body& b);
  Body* body_for(const Collider& c) const;
  void add_standalone(Collider& c);
  void add_part(Body& b, Collider& c);
  void remove_part(Body& b, Collider& c);
  void refresh_pairs(btCollisionObject* object);
  void refresh_pairs_of(Collider& c);
  void refresh_pairs_of(Body& b);
  void set_body_kinematic(Body& b);
  void update_mass(Body& b);
  void body_to_node_frame(const Body& b, Vec3& position, Quat& rotation) const;
  void place_body(Body& b, Vec3 node_position, Quat node_rotation, bool teleport);
  void part_pose(const Body& b, const Collider& c, Vec3& position, Quat& rotation) const;
  void update_parts(Body& b, bool all);
  void mark_mass_dirty(Body& b);
  void take_mass_list(std::vector<Body*>& out);

  // the step
  void sync_in();
  void integrate(float dt);
  void write_back();
  void scan_contacts();
  void dispatch_events();

  // filters (also reached from Bullet's callbacks through Impl)
  bool objects_may_collide(const btCollisionObject* a, const btCollisionObject* b) const;
  bool colliders_may_collide(const Collider& a, const Collider& b) const;
  bool accepts(const Collider& c, const QueryFilter& filter) const;
  Collider* collider_of(const btCollisionObject* object, int child_index) const;
  float ray_length(Vec3 origin, Vec3 direction, float max_distance) const;

  std::unique_ptr<Impl> impl_;
  Vec3 gravity_{0.0f, -9.81f, 0.0f};
  std::uint32_t collide_matrix_[kLayerCount];  // bit b of row a: layers a and b collide
  std::unordered_set<std::uint64_t> ignored_pairs_;  // serial pairs
  std::vector<Body*> bodies_;                  // by depth, then registration
  bool bodies_sorted_ = true;
  std::vector<Collider*> colliders_;
  // Node::layer_changes() when the colliders' layers were last compared with their nodes'; a collider
  // takes its node's layer when it is added.
  std::uint64_t layer_changes_seen_ = 0;
  std::vector<Body*> mass_dirty_;  // each body knows its place (Body::mass_list_index_)
  std::uint32_t next_serial_ = 1;
  std::vector<PairRecord> pairs_;  // touching last step, sorted by key
  std::vector<PairRecord> scan_;   // this step's scan
  std::vector<Event> events_;
  bool dispatching_ = false;
};

}  // namespace engine
